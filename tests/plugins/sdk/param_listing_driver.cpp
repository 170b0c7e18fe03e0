// param_listing_driver: what the plug-ins of a folder tell the core about
// their parameters, for comparison with the listings kept as test data.
//   param_listing_driver describe <folder>   every type's parameter table
//   param_listing_driver scene <folder> <xml> the scene XML of one instance
//                                             of every type, with defaults
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_host.h"
#include "lumo/scene_xml_writer.h"
#include "utils/params/plugin_parameter.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin_desc.h"
#include "utils/plugin/plugin_lib_desc.h"
#include "utils/pluginmanager/plugin_manager.h"

using namespace LUtils;

namespace {

// A text that may be null, quoted so that "" and null stay apart.
std::string shown(const char *s) { return s ? "\"" + std::string(s) + "\"" : "null"; }

// The bits of a default, which the XML's shortest form may round.
void printExact(LumoPluginParameter *def, int type) {
  // A negative count marks a single value and still gives one line; a list gives one line per
  // element, and an empty list none.
  const int n = def->getCount(0.0);
  for (int i = 0; i < (n < 0 ? 1 : n); i++) {
    std::printf("    exact");
    // %a writes the binary value in hexadecimal, and widening a float to double is exact, so two
    // defaults that differ in their last bit give different text.
    auto f = [](float v) { std::printf(" %a", double(v)); };
    auto vec = [&f](const Vector &v) { f(v.x), f(v.y), f(v.z); };
    switch (type) {
    case paramtype_int:
    case paramtype_bool: std::printf(" %d", def->getInt(i, 0.0)); break;
    // Both getters are printed, so a default whose double answer is not just its widened float
    // shows up in the listing.
    case paramtype_float:
    case paramtype_texture_float: f(def->getFloat(i, 0.0)), std::printf(" %a", def->getDouble(i, 0.0)); break;
    case paramtype_double: std::printf(" %a", def->getDouble(i, 0.0)); break;
    case paramtype_color: {
      const Color c = def->getColor(i, 0.0);
      f(c.r), f(c.g), f(c.b);
      break;
    }
    // A texture default is read through its colour and alpha, the same four numbers as an acolor.
    case paramtype_acolor:
    case paramtype_texture: {
      const AColor c = def->getAColor(i, 0.0);
      f(c.color.r), f(c.color.g), f(c.color.b), f(c.alpha);
      break;
    }
    case paramtype_vector: vec(def->getVector(i, 0.0)); break;
    case paramtype_matrix: {
      const Matrix m = def->getMatrix(i, 0.0);
      vec(m.f[0]), vec(m.f[1]), vec(m.f[2]);
      break;
    }
    case paramtype_transform: {
      const Transform t = def->getTransform(i, 0.0);
      vec(t.m.f[0]), vec(t.m.f[1]), vec(t.m.f[2]), vec(t.offs);
      break;
    }
    case paramtype_string: std::printf(" %s", shown(def->getString(i, 0.0)).c_str()); break;
    default: std::printf(" -"); break;
    }
    std::printf("\n");
  }
}

// Gathers the descriptors of one library. Returning 1 keeps the enumeration going; the pointers
// are borrowed and must not be used once the libraries are unloaded.
struct TypeNames : EnumPluginDescCallback {
  int call(PluginDesc *desc) override {
    types.push_back(desc);
    return 1;
  }
  std::vector<PluginDesc *> types;
};

// Runs a nested enumeration for each library and flattens the result into (library, type) pairs,
// so the listing can name the library beside each type.
struct Libraries : EnumLibraryCallback {
  int call(PluginLibDesc *lib) override {
    TypeNames names;
    lib->enumPluginDescs(&names);
    for (PluginDesc *d : names.types) types.push_back({lib, d});
    return 1;
  }
  std::vector<std::pair<PluginLibDesc *, PluginDesc *>> types;
};

void describe(LumoPluginHost &host, const Libraries &libs) {
  for (const auto &[lib, desc] : libs.types) {
    std::printf("type %s id %" PRIu64 " library %s\n", desc->getName(), desc->getPluginID(),
                shown(lib->getName()).c_str());
    // A type without a parameter description is still listed, so its absence from the output would
    // mean that it was not loaded.
    LumoParameterListDesc *pd = host.getParameterDesc(desc->getPluginID());
    if (!pd) {
      std::printf("  no parameters\n");
      continue;
    }
    for (int i = 0; i < pd->getNumParams(); i++) {
      std::printf("  %d %s type %d count %d interface 0x%" PRIx64 " output %d\n", i, pd->getParamName(i),
                  pd->getParamType(i), pd->getParamCount(i), pd->getParamInterfaceId(i), pd->isOutputParam(i) ? 1 : 0);
      std::printf("    help %s\n    hints %s\n", shown(pd->getParamHelp(i)).c_str(),
                  shown(pd->getParamHints(i)).c_str());
      LumoPluginParameter *def = pd->getParamDefault(i);
      if (!def) {
        std::printf("    no default\n");
        continue;
      }
      std::ostringstream value;
      // The default goes through the same writer class that produces parameter XML, into a string
      // first, so that it can be printed between the printf lines in order.
      SceneXmlWriter(value).writeParam(def);
      std::printf("    default\n%s", value.str().c_str());
      printExact(def, pd->getParamType(i));
    }
  }
}

} // namespace

// Loads the folder's libraries, then either lists the descriptors or creates instances and exports
// them. The exit code is 2 for wrong arguments, 1 when an instance or the export fails, and 0
// otherwise. The argument check also guarantees that argv[2], and in scene mode argv[3], exist
// before they are read.
int main(int argc, char **argv) {
  const bool scene = argc == 4 && std::strcmp(argv[1], "scene") == 0;
  if (!scene && !(argc == 3 && std::strcmp(argv[1], "describe") == 0)) {
    std::fprintf(stderr, "usage: param_listing_driver describe <folder> | scene <folder> <xml>\n");
    return 2;
  }
  LumoPluginHost host;
  PluginManager *manager = newDefaultPluginManager();
  const std::string mask = std::string(argv[2]) + "/lumo_*.so";
  manager->loadLibrary(mask.c_str(), &host, nullptr);
  Libraries libs;
  manager->enumLibraries(&libs);
  int status = 0;
  if (scene) {
    // The instances are not kept here: they stay with the manager, which the export reads and
    // deleteAll empties. A type that fails sets the status, but the loop goes on and the XML is
    // still written for the rest.
    for (const auto &entry : libs.types)
      if (!manager->newPlugin(entry.second->getName(), &host, 0)) {
        std::fprintf(stderr, "no instance of %s\n", entry.second->getName());
        status = 1;
      }
    if (!exportSceneXml(*manager, argv[3])) status = 1;
  } else {
    describe(host, libs);
  }
  // Instances go first, while the code of their libraries is still loaded; the host must still
  // exist when the libraries are unloaded from it, and the manager goes last.
  manager->deleteAll();
  manager->unloadAll(&host);
  deleteDefaultPluginManager(manager);
  return status;
}
