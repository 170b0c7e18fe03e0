// The temporary folder of distributed rendering, asked once of the extension's
// Python package, the folders of single jobs below it, and the calls into
// that package's helper module.
#pragma once

#include <Python.h>

#include <string>

namespace TmkLumoCore {

// The folder Tormak.kelutils.getTempDir names, kept for the process once it is
// not empty; empty while the package cannot give it. Needs the interpreter
// lock.
std::wstring getTempFolder();
// Forgets the folder (tests that change the package's answer).
void resetTempFolder();

// The folder of one job on a render slave: made with mkdtemp (mode 0700)
// inside the temporary folder, so that no other user reaches it and no two
// jobs share a file; everything in it goes when the job ends. The names of
// the files in it are the slave's own, never a client's.
class DRJobFolder {
public:
  DRJobFolder() = default;
  ~DRJobFolder() { remove(); }
  DRJobFolder(const DRJobFolder &) = delete;
  DRJobFolder &operator=(const DRJobFolder &) = delete;

  // A new folder, the earlier one removed first (or given up when it cannot
  // be); false, with no folder, when the temporary folder is unknown or not
  // absolute, or mkdtemp fails. Needs the interpreter lock (the temporary
  // folder may be asked for).
  bool make();
  // Removes the folder and all it holds (links are removed, never
  // followed); true when nothing of it is left, also when there was none.
  bool remove();
  // The folder (UTF-8), empty when there is none.
  const std::string &path() const { return path_; }
  // The folder, "/" and name; empty when there is no folder.
  std::string file(const char *name) const;

private:
  std::string path_;
};

// Calls Tormak.kelutils.<function>(*args) (args may be null for no arguments,
// it is not stolen) and returns the new result, or null when the module,
// the function or the call failed; any Python error is printed and cleared.
// Needs the interpreter lock.
PyObject *callKelutils(const char *function, PyObject *args);

} // namespace TmkLumoCore
