// lumo_GeomStaticSmoothedMesh through the core: its descriptor and parameter
// order, a smoothed icosahedron's silhouette against the reference Loop limit
// surface (plain, shifted, with a water level), its mirror image, view-
// dependent cuts under a huge max_subdivs, and a render under a budget that
// forces collapses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/plugins/geometry/base/subdivision/reference_loop.h"
#include "tests/support/budget_node.h"
#include "tests/support/displacement_fixtures.h"
#include "tests/support/primitive_node.h"
#include "utils/params/def_params.h"

using namespace meshrender;

namespace {

// The scene's libraries with lumo_GeomStaticSmoothedMesh, an icosahedron and
// one GeomStaticSmoothedMesh over it (no view dependence, edge length 0.1)
// placed by a node.
struct SrScene {
  MeshScene s;
  PluginLibDesc *lib = nullptr;
  Plugin *smoothed = nullptr;
  LumoPluginInterface *lumo = nullptr;
  TestNode *node = nullptr;

  explicit SrScene(const subdivtest::MeshSource &src = subdivtest::icosahedron()) {
    const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_GeomStaticSmoothedMesh.so";
    lib = s.manager->loadLibrary(path.c_str(), &s.host, nullptr);
    s.renderer.serveContexts = true;
    EXPECT_NE(lib, nullptr);
    Plugin *mesh = s.addMesh(src.verts, src.faces);
    if (!src.visible.empty()) {
      const std::vector<int> words = subdivtest::packEdgeVisibility(src.visible);
      auto v = std::make_unique<DefIntListParam>("edge_visibility");
      v->setCount(int(words.size()));
      for (size_t i = 0; i < words.size(); i++) *v->item(int(i)) = words[i];
      static_cast<LumoPluginInterface *>(mesh->newInterface(EXT_LUMO_PLUGIN))->setParameter(v.get());
      s.owned.push_back(std::move(v));
    }
    smoothed = s.manager->newPlugin("GeomStaticSmoothedMesh", nullptr, 0);
    EXPECT_NE(smoothed, nullptr);
    lumo = static_cast<LumoPluginInterface *>(smoothed->newInterface(EXT_LUMO_PLUGIN));
    set(new DefPluginParam("mesh", static_cast<PluginBase *>(mesh)));
    set(new DefIntParam("use_globals", 0));
    set(new DefIntParam("view_dep", 0));
    setFloat("edge_length", 0.1);
    node = s.addNode(static_cast<PluginBase *>(smoothed));
  }
  void set(LumoPluginParameter *p) {
    s.owned.emplace_back(p);
    lumo->setParameter(p);
  }
  void setFloat(const char *name, double v) { set(new DefRealParam(name, v)); }
  Trace down(float x, float y) { return s.trace(Vector(x, y, 10.0f), Vector(0, 0, -1)); }
  // How far from the centre, in direction phi across the view, rays along -z
  // still meet the surface (convex: hits are a disc-like region).
  float extent(float phi) {
    float lo = 0.0f, hi = 4.0f;
    for (int i = 0; i < 24; i++) {
      const float mid = 0.5f * (lo + hi);
      (down(mid * std::cos(phi), mid * std::sin(phi)).hit ? lo : hi) = mid;
    }
    return lo;
  }
};

// One pixel of a 760-pixel view of the icosahedron's 3.8 units.
constexpr float kSrPixel = 0.005f;

} // namespace

TEST(SmoothedMeshRender, DescriptorAndParameterOrder) {
  SrScene d;
  ASSERT_NE(d.lib, nullptr);
  EXPECT_STREQ(d.lib->getName(), "GeomStaticSmoothedMesh");
  EXPECT_STREQ(d.lib->getDescription(), "Static smoothed mesh plugin for Lumo");
  PluginDesc *desc = d.s.manager->findPluginDescByName("GeomStaticSmoothedMesh");
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->getPluginID(), 0x7782FA11u);
  EXPECT_TRUE(desc->supportsInterface(EXT_STATIC_GEOM_SOURCE));
  EXPECT_TRUE(desc->supportsInterface(EXT_LUMO_PLUGIN));
  const char *names[] = {"mesh",
                         "displacement_tex_color",
                         "displacement_tex_float",
                         "displacement_amount",
                         "displacement_shift",
                         "keep_continuity",
                         "water_level",
                         "use_globals",
                         "view_dep",
                         "edge_length",
                         "max_subdivs"};
  LumoParameterListDesc *pd = d.lumo->getParameterList()->getDesc();
  ASSERT_EQ(pd->getNumParams(), 11);
  for (int i = 0; i < 11; i++) EXPECT_STREQ(pd->getParamName(i), names[i]);
}

// The silhouette seen along -z is the support function of the limit surface:
// within a pixel of the reference's level-5 limit points, a constant shift d
// widens it by d, and a water level above everything changes nothing.
TEST(SmoothedMeshRender, SilhouetteFollowsTheReferenceLimitSurface) {
  const subdivtest::RefLimit ref = subdivtest::referenceLimit(subdivtest::icosahedron(), 5);
  struct Case {
    const char *what;
    double shift, water;
  } cases[] = {{"plain", 0.0, -1e30}, {"shifted by 0.15", 0.15, -1e30}, {"water level above it all", 0.0, 1e30}};
  for (const Case &c : cases) {
    SrScene d;
    d.setFloat("displacement_shift", c.shift);
    d.setFloat("water_level", c.water);
    ASSERT_EQ(d.s.begin(), 1);
    for (int k = 0; k < 12; k++) {
      const float phi = 0.5236f * float(k) + 0.1f;
      const Vector dir(std::cos(phi), std::sin(phi), 0.0f);
      float support = -1e30f;
      for (const Vector &p : ref.pos) support = std::max(support, dotf(p, dir));
      EXPECT_NEAR(d.extent(phi), support + float(c.shift), kSrPixel) << c.what << " " << phi;
    }
    // Straight down the middle: the top of the surface, facing up.
    const Trace t = d.down(0.01f, 0.02f);
    ASSERT_EQ(t.hit, 1);
    EXPECT_GT(normalize(t.record.normal).z, 0.99f);
    EXPECT_GT(normalize(t.record.gnormal).z, 0.99f);
    d.s.end();
  }
}

// Under diag(-1, 1, 1) the render is the exact mirror image: the same
// distances at mirrored rays, normals (bent by the texture's slope) mirrored
// and still facing out, the displacement still outward.
TEST(SmoothedMeshRender, AMirroredPlacementRendersTheMirrorImage) {
  SrScene plain, mirrored;
  // Even in x, so the mirrored placement is displaced alike.
  DispLinearFloatTex tex(0.1f, Vector(0, 0.1f, 0.05f), -0.2f, 0.4f);
  for (SrScene *d : {&plain, &mirrored}) {
    d->setFloat("displacement_shift", 0.1);
    d->set(new DefPluginParam("displacement_tex_float", &tex));
  }
  mirrored.node->transforms = {Transform(Matrix(Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), Vector(0, 0, 0))};
  ASSERT_EQ(plain.s.begin(), 1);
  ASSERT_EQ(mirrored.s.begin(), 1);
  int hits = 0;
  for (int i = 0; i < 9; i++)
    for (int j = 0; j < 9; j++) {
      const float x = -1.7f + 0.41f * float(i), y = -1.6f + 0.4f * float(j);
      const Trace a = plain.down(-x, y), b = mirrored.down(x, y);
      ASSERT_EQ(a.hit, b.hit) << x << " " << y;
      if (!a.hit) continue;
      hits++;
      EXPECT_NEAR(a.distance, b.distance, 1e-4) << x << " " << y;
      const Vector na = normalize(a.record.normal), nb = normalize(b.record.normal);
      EXPECT_NEAR(nb.x, -na.x, 1e-3f);
      EXPECT_NEAR(nb.y, na.y, 1e-3f);
      EXPECT_NEAR(nb.z, na.z, 1e-3f);
      EXPECT_GT(dotf(nb, b.record.point), 0.0f) << "outward";
      EXPECT_GT(dotf(b.record.gnormal, b.record.point), 0.0f) << "outward";
    }
  EXPECT_GT(hits, 40);
  plain.s.end();
  mirrored.s.end();
}

// A box of 1 x 2 x 3 made of six quads (and, in the second case, of three
// quads and six triangles): its faces get different segment counts, so
// patches of different levels meet along its edges. Every ray from outside
// towards the centre meets the surface through the core, inside the box.
TEST(SmoothedMeshRender, ABoxOfQuadsWithMixedLevelsIsClosed) {
  for (unsigned quads : {0x3Fu, 0x15u}) {
    subdivtest::MeshSource box = subdivtest::cube(quads);
    for (Vector &v : box.verts) v = Vector(v.x, 2.0f * v.y, 3.0f * v.z);
    SrScene d(box);
    d.setFloat("edge_length", 0.2);
    ASSERT_EQ(d.s.begin(), 1);
    const Vector centre(0.5f, 1.0f, 1.5f);
    int misses = 0;
    const int steps = 24;
    for (int i = 0; i < steps; i++)
      for (int j = 0; j < steps; j++) {
        const float z = -1.0f + 2.0f * (float(i) + 0.37f) / steps, phi = 6.2831853f * (float(j) + 0.61f) / steps;
        const float r = std::sqrt(1.0f - z * z);
        const Vector dir(r * std::cos(phi), r * std::sin(phi), z);
        const Trace t = d.s.trace(centre + dir * 10.0f, -dir);
        if (!t.hit) {
          misses++;
          continue;
        }
        for (int a = 0; a < 3; a++) {
          EXPECT_GE(t.record.point[a], -1e-4f);
          EXPECT_LE(t.record.point[a], float(a + 1) + 1e-4f);
        }
        EXPECT_GT(dotf(t.record.normal, dir), 0.0f) << "outward";
      }
    EXPECT_EQ(misses, 0) << quads;
    d.s.end();
  }
}

// View-dependent cuts with a max_subdivs of a million: the counts follow the
// pixel size, nothing is drawn deeper than the engine's deepest level.
TEST(SmoothedMeshRender, AHugeMaxSubdivsRendersClean) {
  SrScene d;
  d.set(new DefIntParam("view_dep", 1));
  d.set(new DefIntParam("max_subdivs", 1000000));
  d.setFloat("edge_length", 4.0);
  d.s.fdata.camToWorld = Transform(Matrix(1), Vector(0, 0, 10));
  d.s.fdata.fov = 0.8f;
  d.s.fdata.img_width = 64;
  ASSERT_EQ(d.s.begin(), 1);
  for (int i = 0; i < 5; i++) {
    const Trace t = d.down(-0.8f + 0.4f * float(i), 0.3f);
    ASSERT_EQ(t.hit, 1) << i;
    EXPECT_GT(dotf(t.record.normal, t.record.point), 0.0f);
  }
  d.s.end();
}

namespace {

using SrBudgetNode = BudgetNode;

struct SrPixel {
  int hit;
  double distance;
  int face;
  Vector normal;
};

std::vector<SrPixel> srRender(uint64_t budget, uint64_t *collapses) {
  LumoTest::PrimitiveNodeDesc<SrBudgetNode> desc(0x77F29A72, "TestSmoothedBudgetNode");
  SrScene d;
  d.s.manager->registerPluginDesc(&desc, nullptr);
  auto *node = static_cast<SrBudgetNode *>(d.s.manager->newPlugin("TestSmoothedBudgetNode", nullptr, 0));
  std::vector<SrPixel> out;
  EXPECT_NE(node, nullptr);
  if (!node) return out;
  node->geometry = static_cast<PluginBase *>(d.smoothed);
  node->budget = budget;
  d.node->geometry = nullptr;
  d.setFloat("edge_length", 0.25);
  EXPECT_EQ(d.s.begin(), 1);
  const int side = 24;
  for (int k = 0; k < side * side; k++) {
    const Vector o(-1.9f + 3.8f * float(k % side) / side, -1.9f + 3.8f * float(k / side) / side, 10.0f);
    const Trace t = d.s.trace(o, Vector(0.05f, 0.02f, -1.0f));
    out.push_back(
        {t.hit, t.hit ? t.distance : 0.0, t.hit ? t.record.faceIndex : -1, t.hit ? t.record.normal : Vector(0, 0, 0)});
  }
  *collapses = node->server ? node->server->raycaster().collapses() : 0;
  d.s.end();
  d.s.manager->deletePlugin(node);
  return out;
}

} // namespace

// Every pixel as without a limit: a ray's nearest hit stays alive (its patch
// is not collapsed) while the ray goes on through other patches that expand
// and push the budget over.
TEST(SmoothedMeshRender, ABudgetThatForcesCollapsesKeepsEveryPixel) {
  uint64_t unlimitedCollapses = 0, collapses = 0;
  const std::vector<SrPixel> expect = srRender(uint64_t(1) << 40, &unlimitedCollapses);
  const std::vector<SrPixel> got = srRender(16 * 1024, &collapses);
  ASSERT_EQ(got.size(), expect.size());
  int hits = 0, mismatches = 0;
  for (size_t i = 0; i < got.size(); i++) {
    hits += expect[i].hit;
    if (got[i].hit != expect[i].hit || got[i].distance != expect[i].distance || got[i].face != expect[i].face ||
        !(got[i].normal == expect[i].normal))
      mismatches++;
  }
  EXPECT_GT(hits, int(got.size()) / 4);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(unlimitedCollapses, 0u);
  EXPECT_GT(collapses, 0u);
}
