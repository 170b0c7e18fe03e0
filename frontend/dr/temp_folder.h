// The temporary folder of distributed rendering, asked once of the extension's
// Python package, and the calls into that package's helper module.
#pragma once

#include <Python.h>

#include <string>

namespace TmkLumoCore {

// The folder Tormak.kelutils.getTempDir names, kept for the process once it is
// not empty; empty while the package cannot give it. Needs the interpreter
// lock.
std::wstring getTempFolder();
// The folder and a file name in it, joined with "/", as UTF-8.
std::string tempFilePath(const char *fileName);
// Forgets the folder (tests that change the package's answer).
void resetTempFolder();

// Calls Tormak.kelutils.<function>(*args) (args may be null for no arguments,
// it is not stolen) and returns the new result, or null when the module,
// the function or the call failed; any Python error is printed and cleared.
// Needs the interpreter lock.
PyObject *callKelutils(const char *function, PyObject *args);

} // namespace TmkLumoCore
