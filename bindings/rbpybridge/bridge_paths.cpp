// Folders of the bridge: its library, the common data folder, the home and
// search path of the embedded interpreter.
#include "bindings/rbpybridge/bridge_paths.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace TmkLumoCore {

namespace {

const char *const kDefaultCommonData = "/usr/local/share";

// A function of this library, for the loader to say which file holds it.
void BridgePathsAnchor() {}

} // namespace

std::string BridgeModulePath() {
  Dl_info info{};
  // The anchor has internal linkage, so its address lies in the file holding this code; dladdr
  // returns 0 on failure.
  if (!dladdr(reinterpret_cast<void *>(&BridgePathsAnchor), &info) || !info.dli_fname || !*info.dli_fname) return {};
  std::string path = info.dli_fname;
  if (path.front() == '/') return path;
  std::error_code error;
  // A relative loader name is resolved against the folder current at this call; the error_code
  // overload reports failure without throwing.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? std::string() : absolute.string();
}

std::string ModuleFolderOf(const std::string &modulePath) {
  const size_t slash = modulePath.find_last_of('/');
  if (slash == std::string::npos) return {};
  // Keeps the slash itself; a bare "x.so" has none and gave empty above.
  return modulePath.substr(0, slash + 1);
}

std::string CommonDataFolderFrom(const char *xdgDataDirs) {
  const std::string dirs = xdgDataDirs ? xdgDataDirs : "";
  size_t start = 0;
  // With "rel::/opt/share/", start goes 0, 4, 5: "rel" and the empty entry are passed over, and
  // the third gives "/opt/share".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string entry = dirs.substr(start, end - start);
    // The empty test must come first, since front() needs a character. Trimming stops at one
    // character, so "//" gives "/".
    if (!entry.empty() && entry.front() == '/') {
      while (entry.size() > 1 && entry.back() == '/') entry.pop_back();
      return entry;
    }
    // After the last entry this is size + 1, which ends the loop.
    start = end + 1;
  }
  return kDefaultCommonData;
}

std::string CommonDataFolder() { return CommonDataFolderFrom(std::getenv("XDG_DATA_DIRS")); }

std::string PythonHomeIn(const std::string &commonData) { return commonData + "/Tormak/Python311"; }

std::vector<std::string> PythonSearchPath(const std::string &pythonHome, const std::string &moduleFolder) {
  const std::string sitePackages = SitePackagesFolder(pythonHome);
  // Python takes the first match, so a module in an earlier folder hides its namesake in
  // moduleFolder.
  return {pythonHome, pythonHome + "/DLLS", pythonHome + "/Lib", pythonHome + "/../Plo", sitePackages, moduleFolder};
}

std::string SitePackagesFolder(const std::string &pythonHome) { return pythonHome + "/Lib/site-packages"; }

} // namespace TmkLumoCore
