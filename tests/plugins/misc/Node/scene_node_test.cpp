// lumo_Node loaded by the plug-in manager: its parameters and interfaces,
// transform samples, visibility, lights, hierarchical instances and warnings
// against a fixture geometry source, and its instance through the core's
// geometry compile.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/anim/animated_params.h"
#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/plugin_host.h"
#include "lumo/sdk.h"
#include "plugins/misc/Node/hierarchical_node_interface.h"
#include "tests/plugins/misc/Node/node_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/render_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"

using namespace LUtils;
using namespace node_fixtures;

namespace {

// Checks the node through the calls a renderer makes. Each test gets a fresh plug-in manager, a
// loaded library and one node wired to a fixture source and material. Most change parameters with
// set(), run frameBegin and compileGeometry, then read the newest instance and the shared log.
// frameBegin has to come first, since it brings changed parameters into effect. Instances live
// until clearGeometry or, for hierarchical ones, possibly an earlier releaseInstance. The last two
// tests leave the calls to the core renderer and use a manager of their own.
constexpr uint64_t nodeId = 2004101811;

// The node's transform at time t: identity turned into an offset (2t, 0, 0).
Transform nodeAt(double t) { return Transform(Matrix(1), Vector(float(2 * t), 0, 0)); }

// Compares to 1e-5 per component because interpolated and multiplied float transforms need not
// match bit for bit. A failure prints the two matrix indices, or the one offset index.
void expectNear(const Transform &a, const Transform &b) {
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) EXPECT_NEAR(a.m[c][r], b.m[c][r], 1e-5f) << c << "," << r;
  for (int r = 0; r < 3; r++) EXPECT_NEAR(a.offs[r], b.offs[r], 1e-5f) << r;
}

class NodeTest : public ::testing::Test {
protected:
  void SetUp() override {
    manager = newDefaultPluginManager();
    lib = manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_Node.so").c_str(), &host, nullptr);
    ASSERT_NE(lib, nullptr);
    node = manager->newPlugin("Node", &host, 0);
    ASSERT_NE(node, nullptr);
    // The percent sequences must come back unchanged in the warnings that
    // NodesThatCannotMakeAnInstance compares; a name used as a format string would not survive.
    node->setName("ball %s %n");
    r.sd.progress = &progress;
    // Frame time, shutter start and shutter end all differ, so a sample's time tells which of them
    // it was taken from.
    r.fd.t = 0.5;
    r.fd.frameStart = 0.25;
    r.fd.frameEnd = 0.75;
    // Keys at 0 and 2 put the x offset at 0 and 4. Linear interpolation between them gives 2t, so
    // at the frame time 0.5 the offset is 1, and nodeAt() can predict any sample in between.
    AnimatedTransform keys(true);
    keys.SetValue(nodeAt(0.0), 0.0);
    keys.SetValue(nodeAt(2.0), 2.0);
    set(new DefAnimatedTransformParam("transform", keys));
    set(new DefPluginParam("geometry", &source));
    set(new DefPluginParam("material", &material));
  }
  void TearDown() override {
    // A failed ASSERT in SetUp still leads here, hence the check. The node goes before unloadAll
    // because its code lives in the library.
    if (node) manager->deletePlugin(node);
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
  }
  LumoPluginInterface *lumo() { return static_cast<LumoPluginInterface *>(node->newInterface(EXT_LUMO_PLUGIN)); }
  GeomGenInterface *gen() { return static_cast<GeomGenInterface *>(node->newInterface(EXT_GEOM_GEN)); }
  LumoHierarchicalNodeInterface *hier() {
    return static_cast<LumoHierarchicalNodeInterface *>(node->newInterface(EXT_LUMO_HIERARCHICAL_NODE));
  }
  // Takes ownership of p. The parameter stays in owned until the fixture is destroyed, which is
  // after TearDown has deleted the node, even when a later one of the same name replaces it. A
  // failing ASSERT leaves only this helper, not the test that called it.
  void set(LumoPluginParameter *p) {
    owned.emplace_back(p);
    ASSERT_EQ(lumo()->setParameter(p), 1);
  }
  // One frame's compile: frameBegin then compileGeometry.
  void compile() {
    lumo()->frameBegin(&r);
    gen()->compileGeometry(&r);
  }
  std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (auto &m : progress.messages)
      if (m.level == MSG_WARNING) out.push_back(m.text);
    return out;
  }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  PluginLibDesc *lib = nullptr;
  Plugin *node = nullptr;
  TestRenderer r;
  render_fixtures::RecordingProgress progress;
  Log log;
  FixtureSource source{&log};
  FixtureMaterial material;
  // Declared last and so destroyed first, while the fixture's source and material that parameters
  // point to still exist.
  std::vector<std::unique_ptr<LumoPluginParameter>> owned;
};

TEST_F(NodeTest, LibraryAndParameters) {
  EXPECT_STREQ(lib->getName(), "Node");
  EXPECT_STREQ(lib->getDescription(), "Geometric node plugin for Lumo");
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);
  PluginDesc *d = manager->findPluginDescByName("Node");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->getPluginID(), nodeId);
  EXPECT_TRUE(d->supportsInterface(EXT_GEOM_GEN));
  EXPECT_TRUE(d->supportsInterface(EXT_LUMO_PLUGIN));
  // The description does not list the hierarchical interface although a node does answer it, as
  // InterfacePartsNameNoOwner checks.
  EXPECT_FALSE(d->supportsInterface(EXT_LUMO_HIERARCHICAL_NODE));
  EXPECT_FALSE(d->supportsInterface(EXT_STATIC_GEOM_SOURCE));

  // The loop compares by index, so the rows must keep the order of the declared parameters. A
  // count of -1 goes with single values and 0 with the lights list. An iface of 0 skips the
  // interface check, while a null help demands that there is no help text.
  const struct {
    const char *name;
    int type;
    int count;
    uint64_t iface;
    const char *help;
  } rows[] = {
      {"transform", paramtype_transform, -1, 0, nullptr},
      {"geometry", paramtype_object, -1, EXT_STATIC_GEOM_SOURCE, nullptr},
      {"material", paramtype_object, -1, EXT_MATERIAL, nullptr},
      {"volume", paramtype_object, -1, EXT_VOLUMETRIC, nullptr},
      {"nsamples", paramtype_int, -1, 0, "Number of transform samples"},
      {"lights", paramtype_object, 0, EXT_LIGHT, nullptr},
      {"visible", paramtype_bool, -1, 0,
       "true if the object is renderable (visible) and false otherwise; it only makes sense to use this parameter "
       "if it is animated, or if another object depends on this node but it must not be rendered"},
      {"objectID", paramtype_int, -1, 0, "Object ID for the rendering"},
  };
  LumoParameterListDesc *pd = host.getParameterDesc(nodeId);
  ASSERT_NE(pd, nullptr);
  ASSERT_EQ(pd->getNumParams(), int(std::size(rows)));
  for (int i = 0; i < int(std::size(rows)); i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_STREQ(pd->getParamName(i), rows[i].name);
    EXPECT_EQ(pd->getParamType(i), rows[i].type);
    EXPECT_EQ(pd->getParamCount(i), rows[i].count);
    EXPECT_EQ(pd->getParamHints(i), nullptr);
    if (rows[i].iface) {
      EXPECT_EQ(pd->getParamInterfaceId(i), rows[i].iface);
    }
    if (rows[i].help) {
      EXPECT_STREQ(pd->getParamHelp(i), rows[i].help);
    } else {
      EXPECT_EQ(pd->getParamHelp(i), nullptr);
    }
  }
  // The indices follow the rows above: 0 transform, 4 nsamples, 6 visible, 7 objectID. A parameter
  // inserted earlier in the list shifts them.
  EXPECT_EQ(pd->getParamDefault(0)->getTransform(0, 0.0), Transform(1));
  EXPECT_EQ(pd->getParamDefault(4)->getInt(0, 0.0), 0);
  EXPECT_EQ(pd->getParamDefault(6)->getBool(0, 0.0), 1);
  EXPECT_EQ(pd->getParamDefault(7)->getInt(0, 0.0), 0);
}

TEST_F(NodeTest, InterfacePartsNameNoOwner) {
  ASSERT_NE(gen(), nullptr);
  ASSERT_NE(hier(), nullptr);
  EXPECT_EQ(gen()->getInterfaceID(), EXT_GEOM_GEN);
  EXPECT_EQ(lumo()->getInterfaceID(), EXT_LUMO_PLUGIN);
  EXPECT_EQ(hier()->getInterfaceID(), EXT_LUMO_HIERARCHICAL_NODE);
  EXPECT_STREQ(hier()->getInterfaceName(), "EXT_LUMO_HIERARCHICAL_NODE");
  EXPECT_EQ(gen()->getPlugin(), nullptr);
  EXPECT_EQ(lumo()->getPlugin(), nullptr);
  EXPECT_EQ(hier()->getPlugin(), nullptr);
  EXPECT_EQ(node->newInterface(EXT_STATIC_GEOM_SOURCE), nullptr);

  // The inverse mapping is the instance's, and only while there is one.
  EXPECT_EQ(node->newInterface(EXT_INVERT_MAPPING), nullptr);
  compile();
  ASSERT_NE(source.last, nullptr);
  EXPECT_EQ(node->newInterface(EXT_INVERT_MAPPING), &source.last->invert);
  gen()->clearGeometry(&r);
  EXPECT_EQ(node->newInterface(EXT_INVERT_MAPPING), nullptr);
}

TEST_F(NodeTest, TransformSamplesOverTheShutter) {
  // An nsamples above 0 decides alone. At 0, motion blur takes geom_samples, a velocity channel
  // without blur takes the two shutter ends, and otherwise one sample sits at the frame time, as
  // it also does when geom_samples is 0. Several samples are spread evenly with both ends
  // included: 3 over 0.25 to 0.75 gives steps of 0.5 / 2 = 0.25.
  const struct {
    int nsamples, moblur, geomSamples;
    bool velocity;
    std::vector<double> times;
  } cases[] = {
      {0, 0, 2, false, {0.5}},
      {0, 0, 2, true, {0.25, 0.75}},
      {0, 1, 3, false, {0.25, 0.5, 0.75}},
      {0, 1, 3, true, {0.25, 0.5, 0.75}},
      {0, 1, 0, false, {0.5}},
      {3, 0, 2, false, {0.25, 0.5, 0.75}},
      {1, 1, 5, true, {0.5}},
      // A negative count chooses as 0 does instead of sizing an array by it.
      {-4, 0, 2, false, {0.5}},
  };
  VelocityMarker marker;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.nsamples << " " << c.moblur << " " << c.velocity);
    r.sd.params.moblur.on = c.moblur;
    r.sd.params.moblur.geom_samples = c.geomSamples;
    if (c.velocity) r.sd.addInterface(&marker, 0);
    set(new DefIntParam("nsamples", c.nsamples));
    compile();
    ASSERT_NE(source.last, nullptr);
    FixtureInstance *inst = source.last;
    ASSERT_EQ(inst->times.size(), c.times.size());
    for (size_t i = 0; i < c.times.size(); i++) {
      EXPECT_DOUBLE_EQ(inst->times[i], c.times[i]);
      expectNear(inst->transforms[i], nodeAt(c.times[i]));
    }
    // The base transform is the node's at time 0, here the identity, and not the one at the frame
    // time.
    EXPECT_EQ(inst->baseTransform, nodeAt(0.0));
    gen()->clearGeometry(&r);
    // The renderer r serves all the cases, so a marker left in place could turn the last row's
    // single sample into two.
    if (c.velocity) r.sd.removeInterface(&marker);
  }
  EXPECT_EQ(log.deleted, int(std::size(cases)));
}

TEST_F(NodeTest, ASecondCompileInOneFrameReusesTheFirstUpdate) {
  set(new DefIntParam("objectID", 5));
  compile();
  set(new DefIntParam("objectID", 9));
  // Called without frameBegin, so the new 9 is not read yet: a second instance is made with the
  // cached 5, and the first stays alive beside it.
  gen()->compileGeometry(&r);
  ASSERT_NE(source.last, nullptr);
  EXPECT_EQ(source.last->objectID, 5);
  EXPECT_EQ(gen()->getObjectID(), 5);
  EXPECT_EQ(log.deleted, 0);
  // Both instances go at frame end, each cleared first.
  gen()->clearGeometry(&r);
  EXPECT_EQ(log.deleted, 2);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"new", "compile", "new", "compile", "clear", "clear"}));
  compile();
  EXPECT_EQ(source.last->objectID, 9);
  gen()->clearGeometry(&r);
}

TEST_F(NodeTest, InvisibleNodesGetNoCompiledInstanceUnlessHiddenGeometryIsTwo) {
  // A hidden node gets an instance only when geom_doHidden is 2; 0 and 1 both leave it out. A
  // visible node gets one at 0 and at 2 alike.
  const struct {
    int visible, doHidden;
    bool instance;
  } cases[] = {{0, 0, false}, {0, 1, false}, {0, 2, true}, {1, 0, true}, {1, 2, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.visible << " " << c.doHidden);
    set(new DefBoolParam("visible", c.visible));
    r.sd.params.options.geom_doHidden = c.doHidden;
    source.last = nullptr;
    compile();
    EXPECT_EQ(source.last != nullptr, c.instance);
    gen()->clearGeometry(&r);
  }
  // The hierarchical road ignores visibility.
  set(new DefBoolParam("visible", 0));
  r.sd.params.options.geom_doHidden = 0;
  lumo()->frameBegin(&r);
  Transform parent(1);
  EXPECT_EQ(hier()->buildInstance(&r, 1, &parent, nullptr), 0);
  hier()->releaseInstance(&r, 0);
}

TEST_F(NodeTest, LightListEntriesKeepTheirPlaces) {
  FixtureLight a, b;
  auto *list = new DefPluginListParam("lights");
  list->addPlugin(&a);
  list->addPlugin(nullptr);
  list->addPlugin(&b);
  list->addPlugin(&material); // not a light
  set(list);
  compile();
  ASSERT_NE(source.last, nullptr);
  Table<LightInterface *> *lights = source.last->lights;
  ASSERT_NE(lights, nullptr);
  ASSERT_EQ(lights->count(), 4);
  // Part does not derive from LightInterface, so the addresses are compared through void pointers.
  EXPECT_EQ(static_cast<void *>((*lights)[0]), static_cast<void *>(&a.part));
  // An empty or unusable entry becomes null rather than being dropped; otherwise b would move from
  // index 2 to 1.
  EXPECT_EQ((*lights)[1], nullptr);
  EXPECT_EQ(static_cast<void *>((*lights)[2]), static_cast<void *>(&b.part));
  EXPECT_EQ((*lights)[3], nullptr);
  gen()->clearGeometry(&r);
}

TEST_F(NodeTest, NoLightsParameterGivesNoTable) {
  compile();
  ASSERT_NE(source.last, nullptr);
  EXPECT_EQ(source.last->lights, nullptr);
  EXPECT_EQ(source.last->volume, nullptr);
  EXPECT_EQ(source.last->material, &material.mtl);
  EXPECT_EQ(source.last->bsdf, nullptr);
  gen()->clearGeometry(&r);
}

TEST_F(NodeTest, HierarchicalInstancesComposeParentAndNodeTransforms) {
  set(new DefIntParam("nsamples", 4));
  lumo()->frameBegin(&r);
  // Turn, scale and offset together make the order of multiplication visible: parent * node has
  // the offset (1, 2 + 4t, 3), while node * parent would have (1 + 2t, 2, 3).
  const Transform parent(Matrix(Vector(0, 2, 0), Vector(-2, 0, 0), Vector(0, 0, 2)), Vector(1, 2, 3));

  // One parent: the node's own four samples, each under the parent.
  ASSERT_EQ(hier()->buildInstance(&r, 1, &parent, nullptr), 0);
  FixtureInstance *one = source.last;
  ASSERT_EQ(one->transforms.size(), 4u);
  // Four samples cut the shutter length 0.5 into three equal steps: about 0.25, 0.4167, 0.5833 and
  // 0.75.
  const double nodeTimes[] = {0.25, 0.25 + 0.5 / 3, 0.25 + 1.0 / 3, 0.75};
  for (int j = 0; j < 4; j++) {
    EXPECT_NEAR(one->times[size_t(j)], nodeTimes[j], 1e-12);
    expectNear(one->transforms[size_t(j)], parent * nodeAt(nodeTimes[j]));
  }
  // The offset by hand: the parent turns (2t, 0, 0) into (0, 4t, 0).
  EXPECT_NEAR(one->transforms[3].offs.y, 2.0f + 4.0f * 0.75f, 1e-5f);

  // Several parents: the node's transform at each given time.
  const Transform parents[2] = {parent, Transform(1)};
  const double times[2] = {0.1, 0.3};
  // The answer is index 1 because index 0 is still held. With several parents their number decides
  // the samples, two here, and the nsamples of 4 is not used.
  ASSERT_EQ(hier()->buildInstance(&r, 2, parents, times), 1);
  FixtureInstance *two = source.last;
  ASSERT_EQ(two->transforms.size(), 2u);
  expectNear(two->transforms[0], parent * nodeAt(0.1));
  expectNear(two->transforms[1], nodeAt(0.3));
  EXPECT_EQ(two->times, (std::vector<double>{0.1, 0.3}));

  hier()->releaseInstance(&r, 0);
  EXPECT_EQ(log.deleted, 1);
  hier()->releaseInstance(&r, 0); // already released
  hier()->releaseInstance(&r, 7); // never built
  EXPECT_EQ(log.deleted, 1);
  // Without a parent, or with several parents and no times, nothing is built and the answer is -1.
  EXPECT_EQ(hier()->buildInstance(&r, 0, parents, times), -1);
  EXPECT_EQ(hier()->buildInstance(&r, 2, parents, nullptr), -1);

  // Indices start again after frame end; what the caller left goes with
  // the next clearGeometry.
  lumo()->frameEnd(&r);
  lumo()->frameBegin(&r);
  EXPECT_EQ(hier()->buildInstance(&r, 1, &parent, nullptr), 0);
  hier()->releaseInstance(&r, 0);
  EXPECT_EQ(log.deleted, 2);
  gen()->clearGeometry(&r);
  // The three are the two instances released by index and the two-sample one, which frameEnd left
  // alive.
  EXPECT_EQ(log.deleted, 3);
}

TEST_F(NodeTest, NodesThatCannotMakeAnInstance) {
  FixtureSource plain(&log, false);
  FixtureMaterial none(false, false), bsdfOnly(false, true);
  // A null geometry or material makes the node give up silently; an object that lacks the needed
  // interface earns a warning.
  const struct {
    PluginBase *geometry, *material;
    const char *warning;
  } cases[] = {
      {nullptr, &material, nullptr},
      {&source, nullptr, nullptr},
      {&plain, &material, "No geometry source specified for node \"ball %s %n\"\n"},
      {&source, &none, "No material or BSDF specified for node \"ball %s %n\"\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.warning ? c.warning : "no message");
    progress.messages.clear();
    log.lines.clear();
    set(new DefPluginParam("geometry", c.geometry));
    set(new DefPluginParam("material", c.material));
    compile();
    EXPECT_TRUE(log.lines.empty());
    Transform parent(1);
    EXPECT_EQ(hier()->buildInstance(&r, 1, &parent, nullptr), -1);
    if (c.warning) {
      // Both compile() and buildInstance fail, yet together they leave exactly one warning.
      EXPECT_EQ(warnings(), std::vector<std::string>{c.warning});
    } else {
      EXPECT_TRUE(progress.messages.empty());
    }
    gen()->clearGeometry(&r);
  }

  // A BSDF alone is enough.
  set(new DefPluginParam("geometry", &source));
  set(new DefPluginParam("material", &bsdfOnly));
  compile();
  ASSERT_NE(source.last, nullptr);
  EXPECT_EQ(source.last->material, nullptr);
  EXPECT_EQ(source.last->bsdf, &bsdfOnly.bsdfPart);
  gen()->clearGeometry(&r);

  // A source that refuses leaves no instance.
  source.refuse = true;
  source.last = nullptr;
  compile();
  EXPECT_EQ(node->newInterface(EXT_INVERT_MAPPING), nullptr);
  Transform parent(1);
  EXPECT_EQ(hier()->buildInstance(&r, 1, &parent, nullptr), -1);
  gen()->clearGeometry(&r);
}

TEST_F(NodeTest, FrameBeginRefreshesALiveInstance) {
  set(new DefIntParam("objectID", 3));
  compile();
  ASSERT_NE(source.last, nullptr);
  // Spoiled by hand so that the check below can pass only if frameBegin hands the material over
  // again.
  source.last->material = nullptr;
  lumo()->frameBegin(&r);
  EXPECT_EQ(log.lines.back(), "update");
  EXPECT_EQ(source.last->material, &material.mtl);
  EXPECT_EQ(source.last->objectID, 3);
  gen()->clearGeometry(&r);
}

TEST_F(NodeTest, MaterialQueriesAndIds) {
  EXPECT_EQ(gen()->queryMaterialInt(3), 0); // not cached yet
  set(new DefIntParam("objectID", 42));
  compile();
  EXPECT_EQ(gen()->queryMaterialInt(3), 13);
  EXPECT_EQ(gen()->getObjectID(), 42);
  EXPECT_EQ(gen()->getRenderID(nullptr), 0); // no core ray server behind this renderer
  gen()->clearGeometry(&r);
}

TEST_F(NodeTest, TheCoreRendererCompilesAndClearsTheInstance) {
  render_fixtures::RenderSetup setup(4, 4, 4, 1);
  ASSERT_NE(setup.manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_Node.so").c_str(), &host, nullptr),
            nullptr);
  Plugin *placed = setup.manager->newPlugin("Node", &host, 0);
  ASSERT_NE(placed, nullptr);
  auto *pl = static_cast<LumoPluginInterface *>(placed->newInterface(EXT_LUMO_PLUGIN));
  DefPluginParam geometry("geometry", &source), mtl("material", &material);
  pl->setParameter(&geometry);
  pl->setParameter(&mtl);
  const std::vector<int> steps = setup.renderOneFrame();
  EXPECT_EQ(steps[0], 1);
  // The node from SetUp shares this source but is not compiled in this test, so these lines come
  // from placed alone.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"new", "compile", "clear"}));
  EXPECT_EQ(log.deleted, 1);
  // The render id came from the core's ray server at render begin.
  auto *g = static_cast<GeomGenInterface *>(placed->newInterface(EXT_GEOM_GEN));
  EXPECT_GE(g->getRenderID(nullptr), 1);
  setup.manager->deletePlugin(placed);
  setup.manager->unloadAll(&host);
}

// A square of GeomStaticMesh placed by a node in front of the core's camera:
// the node's transform moves it, the camera sees its depth, and the next
// frame places it where the transform is then.
TEST_F(NodeTest, TheNodePlacesAStaticMeshTheCameraSees) {
  // Odd width and height give a true centre pixel, 33 / 2 = 16 and 25 / 2 = 12, the one read
  // below.
  render_fixtures::RenderSetup setup(33, 25, 8, 2);
  setup.fdata.fov = 0.7853982f;
  for (const char *name : {"/lumo_Node.so", "/lumo_GeomStaticMesh.so"})
    ASSERT_NE(setup.manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + name).c_str(), &host, nullptr), nullptr);
  Plugin *mesh = setup.manager->newPlugin("GeomStaticMesh", &host, 0);
  Plugin *placed = setup.manager->newPlugin("Node", &host, 0);
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(placed, nullptr);
  DefVectorListParam vertices("vertices");
  const Vector corners[4] = {Vector(-1, -1, 0), Vector(1, -1, 0), Vector(1, 1, 0), Vector(-1, 1, 0)};
  vertices.setCount(4);
  for (int i = 0; i < 4; i++) *vertices.item(i) = corners[i];
  DefIntListParam faces("faces");
  // The two triangles share the diagonal from corner 0 to corner 2. With the offset used below,
  // the centre ray crosses the square at about (-0.1, -0.07) in mesh coordinates, off the line y =
  // x.
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  faces.setCount(6);
  for (int i = 0; i < 6; i++) *faces.item(i) = idx[i];
  auto *ml = static_cast<LumoPluginInterface *>(mesh->newInterface(EXT_LUMO_PLUGIN));
  ASSERT_EQ(ml->setParameter(&vertices), 1);
  ASSERT_EQ(ml->setParameter(&faces), 1);

  auto *pl = static_cast<LumoPluginInterface *>(placed->newInterface(EXT_LUMO_PLUGIN));
  DefPluginParam geometry("geometry", mesh), mtl("material", &material);
  ASSERT_EQ(pl->setParameter(&geometry), 1);
  ASSERT_EQ(pl->setParameter(&mtl), 1);
  for (float d : {3.0f, 12.5f}) {
    // Off the axis a little so that the centre ray meets no edge.
    DefTransformParam tm("transform", Transform(Matrix(1), Vector(0.1f, 0.07f, -d)));
    ASSERT_EQ(pl->setParameter(&tm), 1);
    EXPECT_EQ(setup.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    Color z, corner;
    ASSERT_TRUE(setup.vfb->getPixel(117, 16, 12, z));
    // The value read is the square's z, not a positive distance: d = 3 gives -3.
    EXPECT_NEAR(z.r, -d, 1e-4) << d;
    ASSERT_TRUE(setup.vfb->getPixel(117, 0, 0, corner));
    EXPECT_EQ(corner.r, 0.0f) << "the square does not reach the image corner at " << d;
  }
  for (auto &m : setup.progress.messages) EXPECT_NE(m.level, MSG_WARNING) << m.text;
  // The node refers to the mesh through its geometry parameter, so it goes first, and both go
  // before their libraries are unloaded.
  setup.manager->deletePlugin(placed);
  setup.manager->deletePlugin(mesh);
  setup.manager->unloadAll(&host);
}

} // namespace
