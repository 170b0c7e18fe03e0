// Where a render slave finds its pieces, relative to its own file: the
// front-end module and the Tormak package, the plug-in folder and list, and
// the Python library its interpreter starts with.
#pragma once

#include <string>
#include <vector>

namespace TmkLumoCore {

struct SlaveLayout {
  // The folder holding the front-end module file and the Tormak package;
  // empty when neither candidate holds the module.
  std::string moduleFolder;
  // Every folder looked in for the module, in order (for the message when
  // none holds it).
  std::vector<std::string> moduleCandidates;
  std::string pluginList;
  std::string pluginFolder;
  // The interpreter's home and its whole module search path, the module
  // folder last.
  std::string pythonHome;
  std::vector<std::string> searchPath;
};

// programFolder: the folder of the program's file (links resolved). The
// module is looked for beside the program, then in ../lib/python (the build
// tree's and an installed tree's place). The plug-ins: "lumoplugins" beside
// the module, else ../plugins (build tree), else ../lib/lumo/plugins
// (installed). Python: the embedded installation of embeddedHome when that
// folder exists (home, DLLS, Lib, Lib/site-packages), else this
// interpreter's own standard library and extension folders.
SlaveLayout findSlaveLayout(const std::string &programFolder, const std::string &moduleFile,
                            const std::string &embeddedHome, const std::string &stdlib, const std::string &dynload);

} // namespace TmkLumoCore
