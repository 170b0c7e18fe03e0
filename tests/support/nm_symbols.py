"""The symbols of shared libraries as binutils' nm lists them, for the tests
that check what a plug-in library exports or defines. One nm run reads every
library a suite asks about: nm's own start-up costs far more than reading one
library's symbol table."""
import subprocess


def symbols(paths, *options):
    """{path: [(type letter, demangled name)]} for each path, from one run of
    `nm -C <options> <paths>`; an nm failure on any of them fails the call."""
    paths = list(paths)
    out = subprocess.run(["nm", "-C", *options, *paths], check=True, capture_output=True, text=True).stdout
    listed = {path: [] for path in paths}
    current = paths[0] if len(paths) == 1 else None
    for line in out.splitlines():
        # With more than one file nm heads each one's symbols with "\n<path>:".
        if len(paths) > 1 and line.endswith(":") and line[:-1] in listed:
            current = line[:-1]
            continue
        fields = line.split(None, 2) if line[:1] != " " else [None] + line.split(None, 1)
        if len(fields) == 3:
            listed[current].append((fields[1], fields[2]))
    return listed
