// lumo_TormakNode loaded by the plug-in manager: the displaced mesh it makes
// for a displacing MtlTormak, its transform samples over the shutter, the
// render id an objectID of -1 becomes, and its warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/lumo_scene.h"
#include "lumo/plugin_host.h"
#include "lumo/sdk.h"
#include "lumo/sequence_interfaces.h"
#include "tests/plugins/misc/Node/node_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/render_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;
using namespace node_fixtures;

namespace {

// Wraps a LumoScene so a test can register it with r.sd and decide which plug-in manager, if any,
// the node finds through it. The inherited constructors take the scene by pointer, so the scene
// has to outlive this object.
struct NodeSceneAccess : LumoRendererSceneAccess {
  using LumoRendererSceneAccess::LumoRendererSceneAccess;
  PluginBase *getPlugin() override { return nullptr; }
};

// The plug-ins of a type the manager holds; all of them for "".
std::vector<Plugin *> pluginsOfType(PluginManager *m, const char *type) {
  // A local class cannot read the enclosing function's parameters, so the wanted name is copied
  // into a member before the enumeration starts.
  struct Collect : EnumPluginCallback {
    int call(Plugin *p) override {
      // The description is tested for null before its name is read. A plug-in without one
      // therefore matches no name and turns up only in the unfiltered list.
      if (type.empty() || (p->getPluginDesc() && std::string(p->getPluginDesc()->getName()) == type))
        found.push_back(p);
      return 1;
    }
    std::string type;
    std::vector<Plugin *> found;
  } c;
  c.type = type;
  m->enumPlugins(&c);
  return c.found;
}

class TormakNodeTest : public ::testing::Test {
protected:
  // The libraries are loaded before the node is created, because its type is registered by one of
  // them. The manager starts out empty. No scene access is added here, so a test that needs one
  // registers it itself.
  void SetUp() override {
    manager = newDefaultPluginManager();
    for (const char *lib :
         {"/lumo_TormakNode.so", "/lumo_MtlTormak.so", "/lumo_GeomStaticDisplacedMesh.so", "/lumo_GeomStaticMesh.so"})
      ASSERT_NE(manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + lib).c_str(), &host, nullptr), nullptr)
          << lib;
    node = manager->newPlugin("TormakNode", &host, 0);
    ASSERT_NE(node, nullptr);
    // Warnings raised during a render go to this recorder, which is where warnings() later looks
    // for them.
    r.sd.progress = &progress;
  }
  // Order matters. The scene accesses are unregistered while they still exist, plug-ins are
  // deleted while the libraries holding their code are still loaded, and the manager goes last.
  // The parameters in `owned` are freed later still, with the fixture's members, so no plug-in
  // outlives a parameter that was set through set().
  void TearDown() override {
    r.sd.removeInterface(&access);
    if (managedAccess) r.sd.removeInterface(managedAccess.get());
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  // The result is null for a plug-in that does not offer this interface, so a caller walking over
  // arbitrary plug-ins has to check it.
  static LumoPluginInterface *lumo(PluginBase *p) {
    return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  }
  GeomGenInterface *gen() { return static_cast<GeomGenInterface *>(node->newInterface(EXT_GEOM_GEN)); }
  // Takes ownership of `v` before passing it on, so it is freed even if the plug-in rejects it.
  // The raw pointer stays valid for the rest of the test. A failed assertion here leaves only this
  // helper, and the calling test carries on.
  void set(PluginBase *p, LumoPluginParameter *v) {
    owned.emplace_back(v);
    ASSERT_EQ(lumo(p)->setParameter(v), 1) << v->getName();
  }
  // Scene access over the test's manager, a GeomStaticMesh as the node's
  // geometry and, as its material, a MtlTormak displacing it by `texture`.
  Plugin *displacingNode(PluginBase *texture) {
    // Call this at most once per test: a second call would destroy the scene and access that r.sd
    // still points to. `texture` may be null, which leaves displacement switched on with nothing
    // to displace by.
    managedScene = std::make_unique<LumoScene>(manager, nullptr);
    managedAccess = std::make_unique<NodeSceneAccess>(managedScene.get());
    EXPECT_TRUE(r.sd.addInterface(managedAccess.get(), 0));
    Plugin *source = manager->newPlugin("GeomStaticMesh", &host, 0);
    Plugin *mtl = manager->newPlugin("MtlTormak", &host, 0);
    // EXPECT is used because gtest's ASSERT macros need a function returning void, and this one
    // returns the material.
    EXPECT_NE(source, nullptr);
    EXPECT_NE(mtl, nullptr);
    set(mtl, new DefIntParam("displace_on", 1));
    set(mtl, new DefPluginParam("displace_tex", texture));
    set(node, new DefPluginParam("geometry", source));
    set(node, new DefPluginParam("material", mtl));
    return mtl;
  }
  // Returns a new vector on each call, holding the warnings since the test began. Nothing here
  // clears the recorder, so expected counts are running totals.
  std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (auto &m : progress.messages)
      if (m.level == MSG_WARNING) out.push_back(m.text);
    return out;
  }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  Plugin *node = nullptr;
  Log log;
  TestRenderer r{1};
  render_fixtures::RecordingProgress progress;
  // This scene has no plug-in manager, so `access` lets a test offer scene access without any
  // means of creating a displaced mesh.
  LumoScene scene{nullptr, nullptr};
  NodeSceneAccess access{&scene};
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
  // Declared before managedAccess, which points to it: members are destroyed in reverse order, so
  // the access goes first.
  std::unique_ptr<LumoScene> managedScene;
  std::unique_ptr<NodeSceneAccess> managedAccess;
};

TEST_F(TormakNodeTest, ADisplacingMaterialGetsOneDisplacedMeshWithItsTenValuesOverEveryRender) {
  LumoScene withManager(manager, nullptr);
  NodeSceneAccess managed(&withManager);
  ASSERT_TRUE(r.sd.addInterface(&managed, 0));
  // A real mesh source: the displaced mesh takes only a Lumo plug-in as its "mesh".
  Plugin *source = manager->newPlugin("GeomStaticMesh", &host, 0);
  ASSERT_NE(source, nullptr);
  // A float parameter is itself a PluginBase and can stand as the texture. Being a float, it is
  // expected in the mesh's float slot, with the colour slot left empty.
  DefFloatParam height("height", 0.5f);
  Plugin *mtl = manager->newPlugin("MtlTormak", &host, 0);
  ASSERT_NE(mtl, nullptr);
  set(mtl, new DefIntParam("displace_on", 1));
  set(mtl, new DefPluginParam("displace_tex", &height));
  set(mtl, new DefFloatParam("displace_tex_mult", 2.0f));
  set(mtl, new DefFloatParam("displace_shift", 0.25f));
  set(mtl, new DefFloatParam("displace_water_level", -3.0f));
  set(mtl, new DefFloatParam("displace_edge_length", 7.0f));
  set(mtl, new DefIntParam("displace_use_globals", 0));
  set(mtl, new DefIntParam("displace_view_dependent", 0));
  set(mtl, new DefIntParam("displace_continuity", 0));
  set(mtl, new DefIntParam("displace_max_subdivs", 12));
  set(node, new DefPluginParam("geometry", source));
  set(node, new DefPluginParam("material", mtl));
  // The number of plug-ins in the manager during the first render, displaced mesh included. Later
  // renders must match it, so a node that made a new mesh or helper each time would fail here.
  int held = -1;
  for (int render = 0; render < 10; ++render) {
    // The material begins before the node that uses it, and the end calls below run in the
    // opposite order.
    lumo(mtl)->renderBegin(&r);
    lumo(node)->renderBegin(&r);
    // The mesh is looked up straight after the node's renderBegin, so it must exist with its
    // values set before any frame begins.
    const std::vector<Plugin *> meshes = pluginsOfType(manager, "GeomDisplacedMesh");
    ASSERT_EQ(meshes.size(), 1u);
    LumoPluginInterface *mesh = lumo(meshes[0]);
    EXPECT_EQ(mesh->getParameter("mesh")->getObject(0, 0.0), static_cast<PluginBase *>(source));
    EXPECT_EQ(mesh->getParameter("displacement_tex_float")->getObject(0, 0.0), static_cast<PluginBase *>(&height));
    // A missing parameter and one holding no object both count as having no colour texture.
    LumoPluginParameter *colour = mesh->getParameter("displacement_tex_color");
    EXPECT_TRUE(!colour || !colour->getObject(0, 0.0));
    // The material's displace_tex_mult arrives under another name, displacement_amount. The
    // non-zero numbers all differ (2, 0.25, 7, 12 and -3), so two swapped values would show up.
    EXPECT_EQ(mesh->getParameter("displacement_amount")->getFloat(0, 0.0), 2.0f);
    EXPECT_EQ(mesh->getParameter("displacement_shift")->getFloat(0, 0.0), 0.25f);
    EXPECT_EQ(mesh->getParameter("use_globals")->getInt(0, 0.0), 0);
    EXPECT_EQ(mesh->getParameter("view_dep")->getInt(0, 0.0), 0);
    EXPECT_EQ(mesh->getParameter("edge_length")->getFloat(0, 0.0), 7.0f);
    EXPECT_EQ(mesh->getParameter("max_subdivs")->getInt(0, 0.0), 12);
    EXPECT_EQ(mesh->getParameter("keep_continuity")->getInt(0, 0.0), 0);
    EXPECT_EQ(mesh->getParameter("water_level")->getFloat(0, 0.0), -3.0f);
    if (render == 0) held = int(pluginsOfType(manager, "").size());
    EXPECT_EQ(int(pluginsOfType(manager, "").size()), held) << render;
    // The core gives every plug-in of the scene its frameBegin.
    lumo(mtl)->frameBegin(&r);
    lumo(node)->frameBegin(&r);
    mesh->frameBegin(&r);
    gen()->compileGeometry(&r);
    gen()->clearGeometry(&r);
    lumo(node)->frameEnd(&r);
    lumo(mtl)->frameEnd(&r);
    lumo(node)->renderEnd(&r);
    lumo(mtl)->renderEnd(&r);
  }
  // Only the material misses front-end services here.
  for (const std::string &w : warnings()) EXPECT_EQ(w.find("node"), std::string::npos) << w;
  // `managed` lives on this test's stack and TearDown removes only the fixture's own accesses, so
  // it has to be unregistered before it goes out of scope.
  r.sd.removeInterface(&managed);
}

// The displaced mesh keeps the parameter objects the node handed it, so a
// displacement texture changed between renders (colour, float, none, colour
// again) leaves nothing of the texture before it.
TEST_F(TormakNodeTest, ADisplacementTextureChangedBetweenRendersLeavesNothingOfTheLastOne) {
  DefColorParam colour("colour", Color(0.5f));
  DefFloatParam height("height", 0.5f);
  Plugin *mtl = displacingNode(nullptr);
  // One render's texture and the object each of the mesh's two slots should then hold. At most one
  // slot is filled: a colour goes to the first, a float to the second, and a null texture empties
  // both.
  struct Step {
    PluginBase *texture;
    PluginBase *colourHeld, *floatHeld;
  };
  for (const Step &step : std::vector<Step>{{&colour, &colour, nullptr},
                                            {&height, nullptr, &height},
                                            {nullptr, nullptr, nullptr},
                                            {&colour, &colour, nullptr}}) {
    set(mtl, new DefPluginParam("displace_tex", step.texture));
    lumo(mtl)->renderBegin(&r);
    lumo(node)->renderBegin(&r);
    // Looked up afresh in each render. One mesh is also expected in the step without a texture, so
    // clearing the texture empties its slots but does not remove it.
    const std::vector<Plugin *> meshes = pluginsOfType(manager, "GeomDisplacedMesh");
    ASSERT_EQ(meshes.size(), 1u);
    LumoPluginInterface *mesh = lumo(meshes[0]);
    const auto held = [&](const char *name) {
      LumoPluginParameter *p = mesh->getParameter(name);
      return p ? p->getObject(0, 0.0) : nullptr;
    };
    EXPECT_EQ(held("displacement_tex_color"), step.colourHeld);
    EXPECT_EQ(held("displacement_tex_float"), step.floatHeld);
    lumo(node)->renderEnd(&r);
    lumo(mtl)->renderEnd(&r);
  }
}

// The mesh reads the node's parameter objects: deleting the node deletes
// the mesh too, so the core's next frameBegin over the scene's plug-ins reads
// nothing freed (the sanitizer tree shows it).
TEST_F(TormakNodeTest, ADeletedNodeTakesItsDisplacedMeshAlong) {
  DefFloatParam height("height", 0.5f);
  Plugin *mtl = displacingNode(&height);
  lumo(mtl)->renderBegin(&r);
  lumo(node)->renderBegin(&r);
  lumo(node)->renderEnd(&r);
  lumo(mtl)->renderEnd(&r);
  // The mesh outlives renderEnd. This check shows that its disappearance below comes from deleting
  // the node and not from the render ending.
  ASSERT_EQ(pluginsOfType(manager, "GeomDisplacedMesh").size(), 1u);
  manager->deletePlugin(node);
  // The fixture's pointer would otherwise dangle. TearDown does not need it, since it deletes
  // plug-ins through the manager.
  node = nullptr;
  EXPECT_TRUE(pluginsOfType(manager, "GeomDisplacedMesh").empty());
  for (Plugin *p : pluginsOfType(manager, ""))
    if (LumoPluginInterface *l = lumo(p)) l->frameBegin(&r);
}

TEST_F(TormakNodeTest, AManagerWithoutTheDisplacedMeshLeavesTheGeometryAndSaysSo) {
  // The scene's manager knows no "GeomDisplacedMesh".
  PluginManager *bare = newDefaultPluginManager();
  LumoScene bareScene(bare, nullptr);
  NodeSceneAccess bareAccess(&bareScene);
  ASSERT_TRUE(r.sd.addInterface(&bareAccess, 0));
  FixtureSource source(&log);
  DefFloatParam height("height", 0.5f);
  Plugin *mtl = manager->newPlugin("MtlTormak", &host, 0);
  set(mtl, new DefIntParam("displace_on", 1));
  set(mtl, new DefPluginParam("displace_tex", &height));
  set(node, new DefPluginParam("geometry", &source));
  set(node, new DefPluginParam("material", mtl));
  lumo(mtl)->renderBegin(&r);
  lumo(node)->renderBegin(&r);
  lumo(node)->frameBegin(&r);
  gen()->compileGeometry(&r);
  EXPECT_NE(source.last, nullptr) << "the node's own geometry is placed";
  gen()->clearGeometry(&r);
  // Kept in a variable because std::find needs both iterators from the same vector, and two calls
  // to warnings() would give two different ones. The whole message has to match, including the
  // opening bracket.
  const std::vector<std::string> w = warnings();
  EXPECT_NE(std::find(w.begin(), w.end(), "[TormakSceneNode - failed to create displaced mesh"), w.end());
  // Unregistered before the manager behind it is deleted and before the access itself leaves
  // scope.
  r.sd.removeInterface(&bareAccess);
  deleteDefaultPluginManager(bare);
}

TEST_F(TormakNodeTest, SamplesSpanTheShutterAndWithoutSceneAccessTheNodeWarnsOnce) {
  FixtureSource source(&log);
  FixtureMaterial material;
  set(node, new DefPluginParam("geometry", &source));
  set(node, new DefPluginParam("material", &material));
  set(node, new DefIntParam("nsamples", 3));
  // With three samples over 0.4 to 0.6 the step is 0.2 / 2 = 0.1, giving times 0.4, 0.5 and 0.6.
  // Both ends of the shutter are included. The middle one is compared with a tolerance because it
  // comes from rounded arithmetic.
  r.fd.frameStart = 0.4;
  r.fd.frameEnd = 0.6;
  lumo(node)->renderBegin(&r);
  lumo(node)->frameBegin(&r);
  gen()->compileGeometry(&r);
  ASSERT_NE(source.last, nullptr);
  ASSERT_EQ(source.last->times.size(), 3u);
  EXPECT_DOUBLE_EQ(source.last->times[0], 0.4);
  EXPECT_NEAR(source.last->times[1], 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(source.last->times[2], 0.6);
  EXPECT_EQ(gen()->queryMaterialInt(4), 14);
  // No transform was set on the node, so the identity matrix is expected.
  EXPECT_EQ(source.last->baseTransform.m, Matrix(1));
  gen()->clearGeometry(&r);
  // Not visible: no instance, nothing to clear.
  set(node, new DefIntParam("visible", 0));
  // The new visibility takes effect at frameBegin, without another renderBegin.
  lumo(node)->frameBegin(&r);
  // Counted after frameBegin, so only lines logged by compiling and clearing could change the
  // total.
  const size_t before = log.lines.size();
  gen()->compileGeometry(&r);
  gen()->clearGeometry(&r);
  EXPECT_EQ(log.lines.size(), before);
  set(node, new DefIntParam("visible", 1));
  EXPECT_EQ(warnings(), (std::vector<std::string>{"EXT_LUMORENDERER_SCENEACCESS is not supported - custom TormakNode "
                                                  "functionality is not supported."}));
  // A material of another kind is simply rendered with the node's geometry.
  ASSERT_TRUE(r.sd.addInterface(&access, 0));
  // The total stays at one warning: with scene access present the node has nothing new to report,
  // even though this scene has no manager.
  lumo(node)->renderBegin(&r);
  lumo(node)->frameBegin(&r);
  gen()->compileGeometry(&r);
  EXPECT_NE(source.last, nullptr);
  gen()->clearGeometry(&r);
  EXPECT_EQ(warnings().size(), 1u);
}

TEST_F(TormakNodeTest, AnObjectIDOfMinusOneBecomesOneRenderIDKeptOverFrames) {
  render_fixtures::RenderSetup setup(4, 4, 4, 1);
  ASSERT_NE(
      setup.manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_TormakNode.so").c_str(), &host, nullptr),
      nullptr);
  // This node belongs to the setup's manager, which loaded the library separately. The fixture's
  // TearDown does not reach it, so the test cleans up itself.
  Plugin *placed = setup.manager->newPlugin("TormakNode", &host, 0);
  ASSERT_NE(placed, nullptr);
  FixtureSource source(&log);
  FixtureMaterial material;
  DefPluginParam geometry("geometry", &source), mtl("material", &material);
  lumo(placed)->setParameter(&geometry);
  lumo(placed)->setParameter(&mtl);
  auto *g = static_cast<GeomGenInterface *>(placed->newInterface(EXT_GEOM_GEN));
  // objectID is never set here, so -1 is the node's default, and it is still reported as such
  // before the first render.
  EXPECT_EQ(g->getObjectID(), -1);
  EXPECT_EQ(setup.renderOneFrame()[0], 1);
  const int id = g->getObjectID();
  EXPECT_GE(id, 1);
  EXPECT_EQ(setup.renderOneFrame()[0], 1);
  // The second frame must reuse the id from the first and not draw a new one.
  EXPECT_EQ(g->getObjectID(), id);
  EXPECT_GE(g->getRenderID(nullptr), 1);
  // The node refers to parameters, geometry and material on this test's stack, so it is deleted
  // before they go. The library is unloaded only after that, because the node's code lives in it.
  setup.manager->deletePlugin(placed);
  setup.manager->unloadAll(&host);
}

} // namespace
