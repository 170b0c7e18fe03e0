// lumo_GeomMeshFile and lumo_GeomMeshTest loaded by the plug-in manager: the
// descriptors, their interface answers on all 64 bits, enumeration and the
// parameter tables as listed.
#include <gtest/gtest.h>

#include <string>

#include "lumo/geometry/static_geom_source.h"
#include "lumo/sdk.h"
#include "tests/support/build_paths.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// One expected parameter. The default is a double so that one column serves both numeric types and
// is converted before comparing; for a string it isn't looked at.
struct ProxyParamRow {
  const char *name;
  int type;
  double value; // the default (strings: empty)
  const char *help;
};

// The library name does triple duty: it is part of the .so file name, the name the library reports
// and the name the plug-in is created by.
struct ProxyLibraryCase {
  const char *library;
  uint64_t id;
  const char *description;
  std::vector<ProxyParamRow> params;
};

// Counts the descriptors it is shown and answers 0 each time, through the comma operator, to end
// the enumeration.
struct StopAtFirst : EnumPluginDescCallback {
  int calls = 0;
  int call(PluginDesc *) override { return ++calls, 0; }
};

} // namespace

TEST(MeshProxyLibraries, DescriptorsInterfacesAndParameterTables) {
  const ProxyLibraryCase cases[] = {
      {"GeomMeshFile",
       2004121310u,
       "Static .lmmesh geometry plugin for Lumo",
       {{"file", paramtype_string, 0.0, nullptr},
        {"anim_speed", paramtype_float, 1.0, "Animated proxy playback speed"},
        {"anim_type", paramtype_int, 0.0,
         "Animated proxy playback type (0 - loop; 1 - once; 2 - ping-pong; 3 - still)"},
        {"anim_offset", paramtype_float, 0.0, "Animated proxy initial frame offset"}}},
      {"GeomMeshTest",
       2009020100u,
       "MeshInterface test for Lumo",
       {{"sphere_size", paramtype_float, 3.0, "Sphere size"},
        {"sphere_segments", paramtype_int, 10.0, "Sphere segments"},
        {"num_spheres", paramtype_int, 100.0, "Number of spheres"},
        {"bbox_size", paramtype_float, 30.0, "Box size to fill with spheres"}}},
  };
  for (const ProxyLibraryCase &c : cases) {
    SCOPED_TRACE(c.library);
    LumoPluginHost host;
    // Each library gets a manager of its own, so the second case can't find anything the first one
    // loaded.
    PluginManager *manager = newDefaultPluginManager();
    const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_" + c.library + ".so";
    PluginLibDesc *lib = manager->loadLibrary(path.c_str(), &host, nullptr);
    ASSERT_NE(lib, nullptr);
    EXPECT_STREQ(lib->getName(), c.library);
    EXPECT_STREQ(lib->getDescription(), c.description);
    // Without a callback the enumeration still has to return the number of descriptors.
    EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);
    StopAtFirst stop;
    EXPECT_EQ(lib->enumPluginDescs(&stop), 1);
    EXPECT_EQ(stop.calls, 1);
    Plugin *plugin = manager->newPlugin(c.library, &host, 0);
    ASSERT_NE(plugin, nullptr);
    PluginDesc *d = plugin->getPluginDesc();
    EXPECT_STREQ(d->getName(), c.library);
    EXPECT_EQ(d->getPluginID(), c.id);
    EXPECT_EQ(d->getNoticeText(), nullptr);
    for (uint64_t yes : {uint64_t(0x77770003u), uint64_t(0x7776FFFFu)}) EXPECT_EQ(d->supportsInterface(yes), 1);
    // The second number has the same lower 32 bits as 0x77770003, which is accepted above. An ID
    // cut to 32 bits on the way would be taken for it and fail here.
    for (uint64_t no : {uint64_t(0x77770002u), uint64_t(0x177770003ull), uint64_t(0)})
      EXPECT_EQ(d->supportsInterface(no), 0) << std::hex << no;
    auto *lumo = static_cast<LumoPluginInterface *>(plugin->newInterface(EXT_LUMO_PLUGIN));
    ASSERT_NE(lumo, nullptr);
    EXPECT_NE(plugin->newInterface(EXT_STATIC_GEOM_SOURCE), nullptr);
    LumoParameterListDesc *pd = lumo->getParameterList()->getDesc();
    // Fatal on a mismatch, because the loop below uses the plug-in's index on the table's rows and
    // would read past them if the plug-in listed more.
    ASSERT_EQ(pd->getNumParams(), int(c.params.size()));
    for (int i = 0; i < pd->getNumParams(); i++) {
      const ProxyParamRow &r = c.params[size_t(i)];
      SCOPED_TRACE(r.name);
      EXPECT_STREQ(pd->getParamName(i), r.name);
      EXPECT_EQ(pd->getParamType(i), r.type);
      EXPECT_EQ(pd->getParamCount(i), -1);
      // EXPECT_STREQ takes two null pointers as equal and a null and an empty string as different,
      // so "file" must have no help text at all.
      EXPECT_STREQ(pd->getParamHelp(i), r.help);
      EXPECT_EQ(pd->getParamHints(i), nullptr);
      LumoPluginParameter *def = pd->getParamDefault(i);
      ASSERT_NE(def, nullptr);
      if (r.type == paramtype_string) {
        EXPECT_STREQ(def->getString(0, 0.0), "");
      }
      if (r.type == paramtype_float) {
        // The table's double is narrowed to float first, so the exact comparison is between values
        // of the same precision.
        EXPECT_EQ(def->getFloat(0, 0.0), float(r.value));
      }
      if (r.type == paramtype_int) {
        EXPECT_EQ(def->getInt(0, 0.0), int(r.value));
      }
    }
    // The order matters: the plug-in's code lives in the loaded library, so the plug-in is deleted
    // while the library is still there. The manager goes last, as it carries out the steps before.
    manager->deletePlugin(plugin);
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
}
