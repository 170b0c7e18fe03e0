// lumo_GeomStaticMesh loaded by the plug-in manager: its descriptor, the
// parameter table, the interfaces it answers and the per-time holder cache.
#include <gtest/gtest.h>

#include <string>

#include "lumo/geometry/static_geom_source.h"
#include "lumo/sdk.h"
#include "plugins/geometry/base/def_mesh_info.h"
#include "plugins/geometry/base/primary_visibility.h"
#include "tests/support/build_paths.h"
#include "utils/params/list_params.h"
#include "utils/plugin/plugin_model.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;

namespace {

// Drives the mesh plug-in through its public interfaces, with a new manager, library and plug-in
// for each test. SetUp goes from manager to library to plug-in to parameter interface, and a
// failed assertion there skips the test body but not TearDown. Parameters go in through lumo and
// mesh data comes out through meshInfo(), two interfaces of the same plug-in, so what is set on
// one can be loaded through the other. TearDown deletes the plug-in before the library is
// unloaded, because the plug-in's code lives in that library.
class StaticMeshLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib =
        manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_GeomStaticMesh.so").c_str(), &host, nullptr);
    ASSERT_NE(lib, nullptr);
    plugin = manager->newPlugin("GeomStaticMesh", &host, 0);
    ASSERT_NE(plugin, nullptr);
    lumo = static_cast<LumoPluginInterface *>(plugin->newInterface(EXT_LUMO_PLUGIN));
    ASSERT_NE(lumo, nullptr);
  }
  void TearDown() override {
    // Still null when SetUp stopped early, since TearDown runs even then.
    if (plugin) manager->deletePlugin(plugin);
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  // The cast is unchecked: the id asked for fixes the type, so the two must change together.
  MeshInfoInterface *meshInfo() { return static_cast<MeshInfoInterface *>(plugin->newInterface(EXT_MESH_INFO)); }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  Plugin *plugin = nullptr;
  LumoPluginInterface *lumo = nullptr;
};

} // namespace

TEST_F(StaticMeshLibraryTest, DescriptorAndParameterTable) {
  EXPECT_STREQ(lib->getName(), "GeomStaticMesh");
  EXPECT_STREQ(lib->getDescription(), "Static mesh plugin for Lumo");
  PluginDesc *d = plugin->getPluginDesc();
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->getName(), "GeomStaticMesh");
  EXPECT_EQ(d->getPluginID(), 0x77742AB4u);
  EXPECT_TRUE(d->supportsInterface(EXT_STATIC_GEOM_SOURCE));
  EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN));
  // The descriptor denies this id although newInterface() answers it, so supportsInterface() is
  // not a full list of what an instance offers.
  EXPECT_FALSE(d->supportsInterface(EXT_MESH_INFO));

  // Rows stand in index order, and the bare indices 8 to 11 further down count into them, from
  // weld_threshold to primary_visibility. A count of 0 marks a list, -1 a single value.
  struct Row {
    const char *name;
    int type, count;
    const char *help;
  } rows[] = {
      {"vertices", 4, 0, nullptr},
      {"faces", 0, 0, nullptr},
      {"normals", 4, 0, nullptr},
      {"faceNormals", 0, 0, nullptr},
      {"map_channels", 12, 0,
       "A list of mapping channels; each channel itself is a list of 3 elements - the channel index, the channel "
       "vertices and the channel faces."},
      {"edge_visibility", 0, 0,
       "A list of edge visibility flags, each integer in the list has edge visibility information for 10 "
       "consecutive faces"},
      {"face_mtlIDs", 0, 0, "Material IDs for each face"},
      {"smooth_derivs", 12, 0,
       "A list of mapping channels with smooth derivs; this can also be a single boolean value to specify whether "
       "all channels are smooth."},
      {"weld_threshold", 1, -1,
       "If this parameter is present, the vertices of the mesh which are within the given threshold of one another "
       "will be welded"},
      {"reference_mesh", 10, -1,
       "The reference mesh which is used to calculate the uvw coordinates when a 3d placement is used."},
      {"reference_transform", 8, -1, "The transform of the reference mesh."},
      {"primary_visibility", 3, -1, "If off shading an intersection with this mesh will not generate a gbuffer."},
  };
  LumoParameterListDesc *pd = lumo->getParameterList()->getDesc();
  // Must be fatal: the loop runs to the plug-in's own count and would read past rows if that were
  // larger.
  ASSERT_EQ(pd->getNumParams(), int(sizeof rows / sizeof rows[0]));
  for (int i = 0; i < pd->getNumParams(); i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(pd->getParamName(i), rows[i].name);
    EXPECT_EQ(pd->getParamType(i), rows[i].type);
    EXPECT_EQ(pd->getParamCount(i), rows[i].count);
    // A null help matches only null here, not an empty string.
    EXPECT_STREQ(pd->getParamHelp(i), rows[i].help);
    EXPECT_EQ(pd->getParamHints(i), nullptr);
  }
  EXPECT_EQ(pd->getParamInterfaceId(9), EXT_STATIC_GEOM_SOURCE);
  EXPECT_EQ(pd->getParamDefault(8), nullptr);
  ASSERT_NE(pd->getParamDefault(11), nullptr);
  EXPECT_EQ(pd->getParamDefault(11)->getBool(0, 0.0), 1);
  ASSERT_NE(pd->getParamDefault(10), nullptr);
  Transform t = pd->getParamDefault(10)->getTransform(0, 0.0);
  EXPECT_EQ(t.m.f[0], Vector(1, 0, 0));
  EXPECT_EQ(t.m.f[1], Vector(0, 1, 0));
  EXPECT_EQ(t.m.f[2], Vector(0, 0, 1));
  EXPECT_EQ(t.offs, Vector(0, 0, 0));
  // With no default and no value set, the lookup by name gives null, so an absent threshold
  // differs from one of zero.
  EXPECT_EQ(lumo->getParameterList()->getParam("weld_threshold"), nullptr);
}

TEST_F(StaticMeshLibraryTest, InterfacesComparedOnAllBits) {
  for (uint64_t id :
       {uint64_t(EXT_PRIMARY_VISIBILITY), EXT_MESH_INFO, uint64_t(EXT_STATIC_GEOM_SOURCE), uint64_t(EXT_LUMO_PLUGIN)}) {
    PluginInterface *i = plugin->newInterface(id);
    ASSERT_NE(i, nullptr) << std::hex << id;
    EXPECT_EQ(i->getInterfaceID(), id);
    EXPECT_EQ(i->getPlugin(), plugin);
  }
  // The low 32 bits are 0x77770003; a comparison cut to 32 bits would lose the leading 1.
  EXPECT_EQ(plugin->newInterface(0x177770003ull), nullptr);
  auto *geom = static_cast<StaticGeomSourceInterface *>(plugin->newInterface(EXT_STATIC_GEOM_SOURCE));
  EXPECT_STREQ(geom->getInterfaceName(), "EXT_STATIC_GEOM_SOURCE");
  EXPECT_STREQ(meshInfo()->getInterfaceName(), "EXT_MESH_INFO");
}

TEST_F(StaticMeshLibraryTest, HoldersAreSharedPerTime) {
  MeshInfoInterface *mi = meshInfo();
  // The times bracket the matching tolerance: 5e-7 apart shares a holder, 2e-6 apart does not.
  MeshInfo *a = mi->getMeshInfo(0.5);
  MeshInfo *b = mi->getMeshInfo(0.5 + 5e-7);
  MeshInfo *c = mi->getMeshInfo(0.5 + 2e-6);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(static_cast<MeshInfoTime *>(a)->useCount, 2);
  // a and b are one holder with a count of 2, so it takes both releases to free it.
  mi->releaseMeshInfo(a);
  mi->releaseMeshInfo(b);
  // The freed first slot goes to the next new holder, found before c.
  MeshInfo *d = mi->getMeshInfo(0.5 + 2e-6 - 1e-7);
  EXPECT_EQ(d, c);
  MeshInfo *e = mi->getMeshInfo(3.0);
  // A new holder starts at one use; the second request below raises it to two, hence two releases
  // of e.
  EXPECT_EQ(static_cast<MeshInfoTime *>(e)->useCount, 1);
  EXPECT_EQ(mi->getMeshInfo(3.0), e);
  mi->releaseMeshInfo(e);
  mi->releaseMeshInfo(e);
  mi->releaseMeshInfo(c);
  mi->releaseMeshInfo(d);
  mi->releaseMeshInfo(nullptr);
}

TEST_F(StaticMeshLibraryTest, LoadsItsOwnParameters) {
  DefVectorListParam verts("vertices");
  verts.setCount(3);
  *verts.item(0) = Vector(0, 0, 0);
  *verts.item(1) = Vector(1, 0, 0);
  *verts.item(2) = Vector(0, 1, 0);
  DefIntListParam faces("faces");
  faces.setCount(3);
  // Three indices make one face. The order 0, 1, 2 runs counter-clockwise seen from +z, which
  // gives the normal (0, 0, 1) expected below.
  for (int i = 0; i < 3; i++) *faces.item(i) = i;
  ASSERT_EQ(lumo->setParameter(&verts), 1);
  ASSERT_EQ(lumo->setParameter(&faces), 1);
  MeshInfoInterface *mi = meshInfo();
  MeshInfo *m = mi->getMeshInfo(0.0);
  // Getting a holder does not fill it; the counts and normals are read after this call.
  m->load(nullptr);
  EXPECT_EQ(m->getNumVertices(), 3);
  ASSERT_EQ(m->getNumFaces(), 1);
  EXPECT_EQ(m->getFaceNormal(0), Vector(0, 0, 1));
  mi->releaseMeshInfo(m);
  auto *pv = static_cast<PrimaryVisibilityInterface *>(plugin->newInterface(EXT_PRIMARY_VISIBILITY));
  // primary_visibility was never set, so the 1 read after this call is the table's default.
  lumo->frameBegin(nullptr);
  EXPECT_EQ(pv->getPrimaryVisibility(), 1);
}
