// The scene XML of a plug-in scene (every renderer plug-in instance with all
// its parameter values) and the plain-text listing of the loaded libraries.
#pragma once

#include <ostream>

namespace LUtils {

class LumoPluginParameter;
class PluginManager;

// Writes, on the caller's thread, from a manager that nothing changes while
// it runs. Nothing is indented; lines end with LF; numbers are written in the
// C locale whatever the process or stream locale is. Layout:
//   <?xml version="1.0"?>
//   <Scene>
//   <Plugin type="..." instanceid="...">      one per renderer plug-in, by id
//   <Param name="..." type="paramtype_...">   one per parameter, in list order
//   ...value lines...
//   </Param>
//   </Plugin>
//   </Scene>
// A scalar is "<value> 0.5 </value>"; vectors, colours, matrices and
// transforms open with "<value> " and hold x/y/z, r/g/b(/a) or "vector"
// blocks; a list of n > 0 elements is "<value>" with n "entry" elements, an
// empty list writes no element; a null plug-in reference leaves its element
// out. Generic lists are "<list type=...>" blocks, nested at most 256 deep.
class SceneXmlWriter {
public:
  explicit SceneXmlWriter(std::ostream &out) : out_(out) {}

  // The whole document for every instance of the manager.
  void writeScene(PluginManager &manager);
  // One parameter block (start line, value, end line).
  void writeParam(LumoPluginParameter *param);

private:
  void writeValue(LumoPluginParameter *param, int index, int depth);
  void writeTyped(LumoPluginParameter *param, int type);
  void writeGenericList(LumoPluginParameter *param, int index, int depth);

  std::ostream &out_;
};

// Writes the scene XML as the file, whole or not at all (FileReplacement);
// false when it cannot be written, the file that was there kept.
bool exportSceneXml(PluginManager &manager, const char *path);

// Creates (replaces) the file and writes, per library newest first:
//   "Found library: <name>\tDescription: <description>\nEnumerating library
//   plugin(s)...\n", one "Found plugin: <type>\n" per type, then
//   "\nEnumeration complete\n\n". "<no name>" stands for a null name.
// Written whole or not at all; false when the file cannot be written.
bool writeLibraryListing(PluginManager &manager, const char *path);
void writeLibraryListing(PluginManager &manager, std::ostream &out);

} // namespace LUtils
