// The render slave's pieces relative to its own file.
#include "slave/slave_layout.h"

#include <sys/stat.h>

namespace TmkLumoCore {

namespace {

// stat follows symbolic links, so a link to a regular file counts; a path that cannot be examined
// counts as absent.
bool isFile(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

SlaveLayout findSlaveLayout(const std::string &programFolder, const std::string &moduleFile,
                            const std::string &embeddedHome, const std::string &stdlib, const std::string &dynload) {
  SlaveLayout layout;
  layout.moduleCandidates = {programFolder, programFolder + "/../lib/python"};
  for (const std::string &folder : layout.moduleCandidates)
    if (isFile(folder + "/" + moduleFile)) {
      layout.moduleFolder = folder;
      break;
    }
  // Without a module the program folder stands in, so the other paths are still filled;
  // moduleFolder stays empty, which tells the caller that the search failed.
  const std::string module = layout.moduleFolder.empty() ? programFolder : layout.moduleFolder;
  layout.pluginList = module + "/LumoPlugins.xml";
  layout.pluginFolder = module + "/lumoplugins";
  // The test on pluginFolder is repeated on each pass, so the first existing folder wins. If none
  // exists, the path beside the module remains.
  for (const std::string &folder : {programFolder + "/../plugins", programFolder + "/../lib/lumo/plugins"})
    if (!isFolder(layout.pluginFolder) && isFolder(folder)) layout.pluginFolder = folder;
  if (isFolder(embeddedHome)) {
    layout.pythonHome = embeddedHome;
    layout.searchPath = {embeddedHome, embeddedHome + "/DLLS", embeddedHome + "/Lib",
                         embeddedHome + "/Lib/site-packages"};
  } else {
    // The prefix the standard library lies under (/usr for /usr/lib/python3.11).
    const size_t cut = stdlib.rfind("/lib/");
    // The last "/lib/" is the one cut at, so /opt/lib/py/lib/python3 gives /opt/lib/py.
    layout.pythonHome = cut == std::string::npos ? stdlib : stdlib.substr(0, cut);
    layout.searchPath = {stdlib, dynload};
  }
  // Python searches in list order, so a library module wins over one of the same name in the
  // module folder.
  layout.searchPath.push_back(module);
  return layout;
}

} // namespace TmkLumoCore
