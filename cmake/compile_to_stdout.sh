#!/bin/sh
# compile_to_stdout.sh OUTPUT FOLDER COMPILER ARGS...
# Runs a compile in FOLDER with its output written to standard output and
# moved to OUTPUT once whole. A precompiled header records the folder it was
# compiled in and the folder it was written to: made this way it is the same
# file in every build tree of a checkout, so the compiler cache hands the
# objects compiled with it from one tree to the other.
set -e
out=$1
folder=$2
shift 2
cd "$folder"
"$@" -o - > "$out.part"
mv -f "$out.part" "$out"
