// The running program's own path and command line, and the operating
// system's version text.
#pragma once

namespace LUtils {

// Full path of the program's executable, at most size - 1 characters;
// 1, or 0 (empty buffer) when the path cannot be read.
int getProgramPath(char *buffer, int size);
// The same path cut after its last separator, which stays; 1 or 0.
int getProgramFolder(char *buffer, int size);
// The process command line: its arguments joined by single spaces.
const char *getCommandLine();

// Size of the buffer formatOSVersion writes into.
constexpr int kOSVersionTextSize = 512;
// "<system>, version <release>, <build>", filled on the first call and kept
// for the process; safe to call from several threads.
const char *getOSVersionText();
// Writes the same text into a buffer of kOSVersionTextSize bytes.
void formatOSVersion(char *buffer);

} // namespace LUtils
