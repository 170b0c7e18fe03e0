// The folders the bridge derives from where its library lies and from the
// common data folder: the embedded interpreter's home, its module search
// path and the folders the host's scripts and Python code ask for.
//
// Folder texts are joined with "/" as they are, so a folder that ends with a
// separator gives a doubled one and "/.." stays in the text. None of these
// functions throws.
#pragma once

#include <string>
#include <vector>

namespace TmkLumoCore {

// The full path of the library file holding this code (the bridge itself in
// the extension, the program in a test), absolute; empty when the loader
// cannot say.
std::string BridgeModulePath();

// The folder of a library path with its trailing separator ("/a/b/x.so"
// gives "/a/b/"); empty for an empty path.
std::string ModuleFolderOf(const std::string &modulePath);

// The common data folder: the first absolute entry of an XDG_DATA_DIRS value,
// without trailing separators; "/usr/local/share" when the value is missing or
// holds no absolute entry. Relative entries would name folders below whatever
// the current folder is, so they never count.
std::string CommonDataFolderFrom(const char *xdgDataDirs);
// The same for this process's XDG_DATA_DIRS, read at each call.
std::string CommonDataFolder();

// The embedded installation's home below a common data folder.
std::string PythonHomeIn(const std::string &commonData);

// The interpreter's whole module search path, in order: the home, its DLLS,
// Lib and ../Plo folders, Lib/site-packages, then the module folder.
std::vector<std::string> PythonSearchPath(const std::string &pythonHome, const std::string &moduleFolder);

// home + "/Lib/site-packages".
std::string SitePackagesFolder(const std::string &pythonHome);

} // namespace TmkLumoCore
