// lumo_GeomStaticDisplacedMesh through the core: a GeomStaticMesh plane
// displaced by stand-in textures and traced: depth of a constant lift from
// several angles, colour textures, water level, global settings, a height
// field against its analytic surface, faces of very different size along one
// edge, motion, and a render under a budget that forces collapses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "plugins/geometry/base/ondemand/static_grid.h"
#include "tests/support/budget_node.h"
#include "tests/support/displacement_fixtures.h"
#include "tests/support/lit_plane_scene.h"
#include "tests/support/primitive_node.h"
#include "utils/params/def_params.h"

using namespace meshrender;

namespace {

// The scene's libraries with lumo_GeomStaticDisplacedMesh, a mesh and one
// GeomDisplacedMesh over it placed by a node.
void drUpNormals(MeshScene &s, Plugin *mesh, int corners);

struct DrScene {
  MeshScene s;
  PluginLibDesc *lib = nullptr;
  Plugin *mesh = nullptr;
  Plugin *displaced = nullptr;
  LumoPluginInterface *lumo = nullptr;
  TestNode *node = nullptr;

  DrScene(const std::vector<Vector> &verts, const std::vector<int> &faces) {
    const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_GeomStaticDisplacedMesh.so";
    lib = s.manager->loadLibrary(path.c_str(), &s.host, nullptr);
    s.renderer.serveContexts = true;
    EXPECT_NE(lib, nullptr);
    mesh = s.addMesh(verts, faces);
    upNormals(int(faces.size()));
    displaced = s.manager->newPlugin("GeomDisplacedMesh", nullptr, 0);
    EXPECT_NE(displaced, nullptr);
    lumo = static_cast<LumoPluginInterface *>(displaced->newInterface(EXT_LUMO_PLUGIN));
    set(new DefPluginParam("mesh", static_cast<PluginBase *>(mesh)));
    set(new DefIntParam("use_globals", 0));
    set(new DefIntParam("view_dep", 0));
    node = s.addNode(static_cast<PluginBase *>(displaced));
  }
  void upNormals(int corners) { drUpNormals(s, mesh, corners); }
  void set(LumoPluginParameter *p) {
    s.owned.emplace_back(p);
    lumo->setParameter(p);
  }
  void setFloat(const char *name, double v) { set(new DefRealParam(name, v)); }
};

// One normal, (0, 0, 1), at every face corner of mesh.
void drUpNormals(MeshScene &s, Plugin *mesh, int corners) {
  auto *meshLumo = static_cast<LumoPluginInterface *>(mesh->newInterface(EXT_LUMO_PLUGIN));
  auto n = std::make_unique<DefVectorListParam>("normals");
  n->setCount(1);
  *n->item(0) = Vector(0, 0, 1);
  auto f = std::make_unique<DefIntListParam>("faceNormals");
  f->setCount(corners);
  for (int i = 0; i < corners; i++) *f->item(i) = 0;
  meshLumo->setParameter(n.get());
  meshLumo->setParameter(f.get());
  s.owned.push_back(std::move(n));
  s.owned.push_back(std::move(f));
}

// The square [-2, 2]^2 at z = 0 facing +z.
const std::vector<Vector> kDrSquare = {Vector(-2, -2, 0), Vector(2, -2, 0), Vector(2, 2, 0), Vector(-2, 2, 0)};
const std::vector<int> kDrSquareFaces = {0, 1, 2, 0, 2, 3};

// The grid a hit landed on (every hit of a static displaced mesh is on one).
const StaticGrid *drGridOf(const Trace &t) {
  return static_cast<const StaticGridTriangle *>(t.record.primitive)->grid();
}

} // namespace

// Seen from height h at angle theta, a surface lifted by d lies (h - d) /
// cos(theta) away.
TEST(DisplacedMeshRender, ConstantLiftsColourTexturesAndWaterLevel) {
  DispLinearFloatTex half(0.5f, Vector(0, 0, 0), 0.5f, 0.5f);
  DispConstColorTex colour(AColor(0.3f, 0.6f, 0.9f, 1.0f));
  struct Case {
    const char *name;
    bool useColour;
    double amount, water;
    float lift;
    bool hits;
  } cases[] = {
      {"float 0.5, amount 2", false, 2.0, -1e30, 1.0f, true},
      {"colour (0.3, 0.6, 0.9), amount 2", true, 2.0, -1e30, 1.2f, true},
      {"water level above the surface", false, 2.0, 1.5, 0.0f, false},
  };
  const float h = 5.0f;
  for (const Case &c : cases) {
    DrScene d(kDrSquare, kDrSquareFaces);
    d.set(new DefPluginParam(c.useColour ? "displacement_tex_color" : "displacement_tex_float",
                             c.useColour ? static_cast<PluginBase *>(&colour) : static_cast<PluginBase *>(&half)));
    d.setFloat("displacement_amount", c.amount);
    d.setFloat("water_level", c.water);
    d.setFloat("edge_length", 1.0);
    ASSERT_EQ(d.s.begin(), 1);
    for (float theta : {0.0f, 0.3f, 0.7f}) {
      // Aimed at (0.1, 0.2) on the lifted surface (at the plane's centre when missing it).
      const float x = 0.1f - std::tan(theta) * (h - (c.hits ? c.lift : 0.0f));
      const Trace t = d.s.trace(Vector(x, 0.2f, h), Vector(std::sin(theta), 0.0f, -std::cos(theta)));
      ASSERT_EQ(t.hit, c.hits ? 1 : 0) << c.name << " " << theta;
      if (!c.hits) continue;
      EXPECT_NEAR(t.distance, (h - c.lift) / std::cos(theta), 1e-4) << c.name << " " << theta;
      EXPECT_NEAR(t.record.point.z, c.lift, 1e-4f) << c.name;
      EXPECT_GT(normalize(t.record.normal).z, 0.999f) << c.name;
    }
    d.s.end();
  }
}

// use_globals takes the sequence's edge length, view dependence and maximum
// subdivisions and scales amount and shift by its amount; the plug-in's own
// quality settings are then ignored.
TEST(DisplacedMeshRender, GlobalSettingsScaleTheAmountAndReplaceTheQuality) {
  DispLinearFloatTex half(0.5f, Vector(0, 0, 0), 0.5f, 0.5f);
  for (int useGlobals : {0, 1}) {
    DrScene d(kDrSquare, kDrSquareFaces);
    d.set(new DefPluginParam("displacement_tex_float", &half));
    d.set(new DefIntParam("use_globals", useGlobals));
    d.setFloat("displacement_amount", 1.0);
    d.setFloat("displacement_shift", 0.25);
    d.setFloat("edge_length", 0.1);
    d.s.sdata->params.displacement.amount = 2.0f;
    d.s.sdata->params.displacement.edgeLength = 1000.0f;
    d.s.sdata->params.displacement.viewDependent = 0;
    d.s.sdata->params.displacement.maxSubdivs = 256;
    ASSERT_EQ(d.s.begin(), 1);
    const Trace t = d.s.trace(Vector(0.3f, -0.4f, 5.0f), Vector(0, 0, -1));
    ASSERT_EQ(t.hit, 1);
    EXPECT_NEAR(t.record.point.z, useGlobals ? 1.5f : 0.75f, 1e-5f);
    // A constant displacement is one grid triangle per piece either way; the
    // pieces show the edge length used: 4 / 0.1 segments cut the plug-in's
    // faces into 16 sub-triangles, 4 / 1000 leave the global ones whole.
    const StaticGrid *g = drGridOf(t);
    const Vector c1 = g->corners[1] - g->corners[0];
    EXPECT_NEAR(c1.length(), useGlobals ? std::sqrt(2.0f) : std::sqrt(2.0f) / 4.0f, 1e-5f);
    d.s.end();
  }
}

// h = 0.5 + 0.5 sin(2 pi x) over a strip, without view dependence and with a
// fine edge length: vertical rays meet z = amount h within
// amount 0.01^2 max|h''|.
TEST(DisplacedMeshRender, AHeightFieldMeetsItsAnalyticSurface) {
  const std::vector<Vector> strip = {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 0.1f, 0), Vector(0, 0.1f, 0)};
  DrScene d(strip, {0, 1, 2, 0, 2, 3});
  DispLinearFloatTex wave(0.5f, Vector(0, 0, 0), 0.0f, 1.0f, 0.5f);
  const float amount = 1.5f, pi = 3.14159265358979f;
  d.set(new DefPluginParam("displacement_tex_float", &wave));
  d.setFloat("displacement_amount", amount);
  d.setFloat("edge_length", 0.01);
  ASSERT_EQ(d.s.begin(), 1);
  const float tolerance = amount * 0.01f * 0.01f * 0.5f * 4.0f * pi * pi;
  for (int i = 0; i < 40; i++) {
    const float x = 0.0125f + 0.025f * float(i), y = 0.03f + 0.001f * float(i);
    const Trace t = d.s.trace(Vector(x, y, 5.0f), Vector(0, 0, -1));
    ASSERT_EQ(t.hit, 1) << x;
    EXPECT_NEAR(t.record.point.z, amount * (0.5f + 0.5f * std::sin(2.0f * pi * x)), tolerance) << x;
  }
  d.s.end();
}

// A large and a sliver face share the edge x = 0: they are cut to different
// depths, yet the vertices of both sides on the edge lie on one line and a
// dense grid of rays over the two faces finds no gap. The height varies
// across the edge, not along it.
TEST(DisplacedMeshRender, FacesOfVeryDifferentSizeMeetWithoutCracks) {
  const std::vector<Vector> verts = {Vector(0, 0, 0), Vector(0, 1, 0), Vector(6, 0.5f, 0), Vector(-0.05f, 0.5f, 0)};
  DrScene d(verts, {0, 2, 1, 0, 1, 3});
  DispLinearFloatTex wave(0.4f, Vector(0, 0, 0), 0.0f, 1.0f, 0.3f);
  d.set(new DefPluginParam("displacement_tex_float", &wave));
  d.setFloat("displacement_amount", 1.0);
  d.setFloat("edge_length", 0.05);
  ASSERT_EQ(d.s.begin(), 1);
  std::vector<const StaticGrid *> grids[2];
  int misses = 0;
  for (int i = 0; i <= 200; i++)
    for (int j = 0; j < 20; j++) {
      // Across the edge, from well inside the sliver (its width w at y) to
      // 0.02 into the large face.
      const float y = 0.1f + 0.8f * float(i) / 200.0f;
      const float w = 0.05f * (1.0f - std::fabs(2.0f * y - 1.0f));
      const float x = -0.9f * w + (0.9f * w + 0.02f) * float(j) / 19.0f;
      const Trace t = d.s.trace(Vector(x, y, 5.0f), Vector(0, 0, -1));
      if (!t.hit) {
        misses++;
        continue;
      }
      const StaticGrid *g = drGridOf(t);
      std::vector<const StaticGrid *> &side = grids[t.record.faceIndex == 0 ? 0 : 1];
      if (std::find(side.begin(), side.end(), g) == side.end()) side.push_back(g);
    }
  EXPECT_EQ(misses, 0);
  ASSERT_FALSE(grids[0].empty());
  ASSERT_FALSE(grids[1].empty());
  const float onEdge = 0.4f + 0.3f * std::sin(0.0f);
  int checked[2] = {0, 0};
  for (int side = 0; side < 2; side++)
    for (const StaticGrid *g : grids[side])
      for (int v = 0; v < grid::vertexCount(g->n); v++) {
        const Vector &p = g->vertices[v];
        if (std::fabs(p.x) > 1e-6f) continue;
        checked[side]++;
        EXPECT_NEAR(p.z, onEdge, 1e-5f);
      }
  EXPECT_GT(checked[0], 0);
  EXPECT_GT(checked[1], 0);
  d.s.end();
}

// Two samples of a plane lifted from z = 0 to z = 1: a constant lift of 0.5
// is met at 0.5 + t.
TEST(DisplacedMeshRender, AMovingPlaneIsMetAtTheRaysTime) {
  DrScene d(kDrSquare, kDrSquareFaces);
  DispLinearFloatTex half(0.5f, Vector(0, 0, 0), 0.5f, 0.5f);
  d.set(new DefPluginParam("displacement_tex_float", &half));
  d.setFloat("displacement_amount", 1.0);
  d.node->transforms = {Transform(1), Transform(Matrix(1), Vector(0, 0, 1))};
  d.node->times = {0.0, 1.0};
  ASSERT_EQ(d.s.begin(), 1);
  for (float time : {0.0f, 0.25f, 0.75f}) {
    const Trace t = d.s.trace(Vector(0.2f, 0.1f, 5.0f), Vector(0, 0, -1), time);
    ASSERT_EQ(t.hit, 1) << time;
    EXPECT_NEAR(t.record.point.z, 0.5f + time, 1e-4f) << time;
  }
  d.s.end();
}

// An edge length of 0 or 1e-5 asks the most of every edge, however short
// (the cut went on without end), and a maximum of 2^31 - 1 subdivisions is
// held to 1024: the plane is still met where its lift puts it, standing
// still or moving (whose one grid a triangle takes the most subdivisions).
// One triangle of the square: the ray enters the bounds of both, so the
// other's grid of a million vertices would be cut and presampled unread.
TEST(DisplacedMeshRender, DegenerateEdgeLengthsAndHugeMaximaStillMeetTheSurface) {
  DispLinearFloatTex half(0.5f, Vector(0, 0, 0), 0.5f, 0.5f);
  const struct {
    double edgeLength;
    int maxSubdivs;
    bool moving;
  } cases[] = {{0.0, 256, false}, {1e-5, 2147483647, false}, {0.0, 256, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "edge length " << c.edgeLength << ", max subdivs " << c.maxSubdivs
                                    << (c.moving ? ", moving" : ""));
    DrScene d(kDrSquare, {0, 1, 2});
    d.set(new DefPluginParam("displacement_tex_float", &half));
    d.setFloat("displacement_amount", 1.0);
    d.setFloat("edge_length", c.edgeLength);
    d.set(new DefIntParam("max_subdivs", c.maxSubdivs));
    if (c.moving) {
      d.node->transforms = {Transform(1), Transform(Matrix(1), Vector(0, 0, 1))};
      d.node->times = {0.0, 1.0};
    }
    ASSERT_EQ(d.s.begin(), 1);
    const Trace t = d.s.trace(Vector(0.2f, 0.1f, 5.0f), Vector(0, 0, -1), 0.0f);
    ASSERT_EQ(t.hit, 1);
    EXPECT_NEAR(t.record.point.z, 0.5f, 1e-3f);
    d.s.end();
  }
}

namespace {

using DrBudgetNode = BudgetNode;

struct DrPixel {
  int hit;
  double distance;
  int face;
};

std::vector<DrPixel> drRender(uint64_t budget, uint64_t *collapses) {
  LumoTest::PrimitiveNodeDesc<DrBudgetNode> desc(0x77F29A71, "TestDisplacedBudgetNode");
  DrScene d(kDrSquare, kDrSquareFaces);
  d.s.manager->registerPluginDesc(&desc, nullptr);
  auto *node = static_cast<DrBudgetNode *>(d.s.manager->newPlugin("TestDisplacedBudgetNode", nullptr, 0));
  std::vector<DrPixel> out;
  EXPECT_NE(node, nullptr);
  if (!node) return out;
  node->geometry = static_cast<PluginBase *>(d.displaced);
  node->budget = budget;
  d.node->geometry = nullptr;
  DispLinearFloatTex wave(0.5f, Vector(0, 0, 0), 0.0f, 1.0f, 0.4f);
  d.set(new DefPluginParam("displacement_tex_float", &wave));
  d.setFloat("displacement_amount", 1.0);
  d.setFloat("edge_length", 0.1);
  EXPECT_EQ(d.s.begin(), 1);
  const int side = 48;
  for (int k = 0; k < side * side; k++) {
    const Vector o(-1.9f + 3.6f * float(k % side) / side, -1.9f + 3.6f * float(k / side) / side, 5.0f);
    const Trace t = d.s.trace(o, Vector(0.05f, 0.02f, -1.0f));
    out.push_back({t.hit, t.hit ? t.distance : 0.0, t.hit ? t.record.faceIndex : -1});
  }
  *collapses = node->server ? node->server->raycaster().collapses() : 0;
  d.s.end();
  d.s.manager->deletePlugin(node);
  return out;
}

} // namespace

TEST(DisplacedMeshRender, ABudgetThatForcesCollapsesKeepsEveryPixel) {
  uint64_t unlimitedCollapses = 0, collapses = 0;
  const std::vector<DrPixel> expect = drRender(uint64_t(1) << 40, &unlimitedCollapses);
  const std::vector<DrPixel> got = drRender(64 * 1024, &collapses);
  ASSERT_EQ(got.size(), expect.size());
  int hits = 0, mismatches = 0;
  for (size_t i = 0; i < got.size(); i++) {
    hits += expect[i].hit;
    if (got[i].hit != expect[i].hit || got[i].distance != expect[i].distance || got[i].face != expect[i].face)
      mismatches++;
  }
  EXPECT_EQ(hits, int(got.size()));
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(unlimitedCollapses, 0u);
  EXPECT_GT(collapses, 0u);
}

// A full render on two threads with the global (view-dependent) settings: a
// plane 1 below the lit plane's place, lifted by a constant 0.5 times 2,
// renders as the lit plane.
TEST(DisplacedMeshRender, ALiftedPlaneRendersAsThePlaneItIsLiftedTo) {
  LitPlaneScene plain;
  const std::vector<float> expect = plain.render();
  LitPlaneScene lifted;
  const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_GeomStaticDisplacedMesh.so";
  ASSERT_NE(lifted.s.manager->loadLibrary(path.c_str(), &lifted.s.host, nullptr), nullptr);
  const float half = 20.0f;
  Plugin *mesh =
      lifted.s.addMesh({Vector(-half, -half, 0), Vector(half, -half, 0), Vector(half, half, 0), Vector(-half, half, 0)},
                       {0, 1, 2, 0, 2, 3});
  drUpNormals(lifted.s, mesh, 6);
  Plugin *displaced = lifted.s.manager->newPlugin("GeomDisplacedMesh", nullptr, 0);
  ASSERT_NE(displaced, nullptr);
  lifted.set(displaced, new DefPluginParam("mesh", static_cast<PluginBase *>(mesh)));
  lifted.set(displaced, new DefRealParam("displacement_tex_float", 0.5));
  lifted.set(displaced, new DefRealParam("displacement_amount", 2.0));
  lifted.nodes[0]->geometry = displaced;
  lifted.nodes[0]->transforms = {Transform(Matrix(1), Vector(0.0f, 0.0f, -LitPlaneScene::depth - 1.0f))};
  const std::vector<float> got = lifted.render();
  ASSERT_EQ(got.size(), expect.size());
  for (size_t x = 0; x < got.size(); x++) EXPECT_NEAR(got[x], expect[x], 1e-4f * std::max(1.0f, expect[x])) << x;
  EXPECT_GT(expect[100], 0.0f);
}
