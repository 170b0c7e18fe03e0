// GeomStaticNURBS rendered through the core: the exact rational sphere in
// its three forms against the analytic disc and radial normals, mirrored
// and flipped placements, a memory budget that forces collapses, eight
// render threads, cells reached in two orders, the library's own plug-in,
// and a surface shaded by a BSDF with no material under a light.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "plugins/geometry/GeomStaticNurbs/nurbs_partition_primitive.h"
#include "tests/plugins/geometry/GeomStaticNurbs/nurbs_scene.h"
#include "tests/support/budget_node.h"
#include "tests/support/lit_plane_scene.h"
#include "tests/support/primitive_node.h"

using namespace nurbs_scene;

namespace nurbs_render_test {

Vector unit(const Vector &v) { return normalize(v); }

// A light-facing shade of the normal, as an 8-bit image would keep it.
float shadeOf(const Pixel &p) {
  const Vector l = unit(Vector(0.3f, 0.4f, 0.866f));
  return 0.5f + 0.5f * dotf(unit(p.normal), l);
}

// The fine sphere rendered on demand on one thread, with what its instance
// held after the render: made once for the tests that read it, the
// reference of the eight-thread render as of the other forms.
struct OnDemandRender {
  std::vector<Pixel> pixels;
  size_t cells = 0;
  long expandedTriangles = 0;
};

const OnDemandRender &fineOnDemandRender() {
  static const OnDemandRender made = [] {
    OnDemandRender r;
    NurbsScene d;
    d.fine(0);
    EXPECT_EQ(d.begin(), 1);
    r.pixels = d.render();
    EXPECT_NE(d.instance(), nullptr);
    if (d.instance()) {
      r.cells = d.instance()->cells.size();
      r.expandedTriangles = d.instance()->expandedTriangles.load();
    }
    d.s.end();
    return r;
  }();
  return made;
}

} // namespace nurbs_render_test

using namespace nurbs_render_test;

// Every form gives the disc of radius 1 up to a pixel at its rim, normals
// along the radius of the hit point, geometric normals outward, and the
// three forms the same shade wherever the pixel is not at the silhouette.
TEST(NurbsRender, SphereMatchesTheAnalyticDiscInEveryForm) {
  std::vector<Pixel> forms[3];
  for (int mode = 0; mode < 3; ++mode) {
    if (mode == 0) {
      const OnDemandRender &r = fineOnDemandRender();
      forms[mode] = r.pixels;
      ASSERT_EQ(forms[mode].size(), size_t(kSide * kSide));
      EXPECT_GT(r.cells, 1u);
      EXPECT_LE(r.cells, 19u);
      EXPECT_GT(r.expandedTriangles, 0);
    } else {
      NurbsScene d;
      d.fine(mode);
      ASSERT_EQ(d.begin(), 1);
      forms[mode] = d.render();
      ASSERT_NE(d.instance(), nullptr);
      EXPECT_TRUE(d.instance()->cells.empty());
      d.s.end();
    }
    int hits = 0;
    for (int i = 0; i < kSide * kSide; ++i) {
      const Pixel &p = forms[mode][size_t(i)];
      const float r = std::hypot(pixelX(i), pixelY(i));
      if (r < 1.0f - kPixel) {
        EXPECT_EQ(p.hit, 1) << kModeNames[mode] << " pixel " << i;
      } else if (r > 1.0f + kPixel) {
        EXPECT_EQ(p.hit, 0) << kModeNames[mode] << " pixel " << i;
      }
      if (!p.hit) continue;
      ++hits;
      const Vector radial = unit(p.point), n = unit(p.normal);
      EXPECT_LT((n - radial).length(), 1e-3f) << kModeNames[mode] << " pixel " << i;
      EXPECT_GT(dotf(p.gnormal, p.point), 0.0f) << kModeNames[mode] << " pixel " << i;
    }
    EXPECT_GT(hits, int(3.0f / (kPixel * kPixel)));
  }
  for (int i = 0; i < kSide * kSide; ++i) {
    if (std::hypot(pixelX(i), pixelY(i)) > 1.0f - 2.0f * kPixel) continue;
    for (int mode = 1; mode < 3; ++mode)
      EXPECT_NEAR(shadeOf(forms[mode][size_t(i)]), shadeOf(forms[0][size_t(i)]), 1.0f / 255.0f)
          << kModeNames[mode] << " pixel " << i;
  }
}

// A mirroring placement turns the winding of every triangle; the sign of
// the hit normals turns with it, so both still face out. flipNormals turns
// them in, in either placement.
TEST(NurbsRender, MirroringAndFlippingTurnTheNormals) {
  const Transform mirror(Matrix(Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)), Vector(0, 0, 0));
  struct Case {
    bool mirrored, flip;
    float outward;
  } cases[] = {{false, false, 1}, {true, false, 1}, {false, true, -1}, {true, true, -1}};
  for (const Case &c : cases)
    for (int mode = 0; mode < 3; ++mode) {
      NurbsScene d;
      d.setMode(mode);
      d.setOne("flipNormals", c.flip ? 1.0f : 0.0f);
      if (c.mirrored) d.node->transforms = {mirror};
      ASSERT_EQ(d.begin(), 1);
      EXPECT_EQ(d.instance()->mirrored, c.mirrored);
      for (int i : {kSide * kSide / 2 + kSide / 2, kSide * 20 + 30, kSide * 31 + 13}) {
        const Pixel p = d.pixel(i);
        ASSERT_EQ(p.hit, 1) << i;
        EXPECT_GT(c.outward * dotf(p.normal, p.point), 0.9f) << kModeNames[mode] << c.mirrored << c.flip;
        EXPECT_GT(c.outward * dotf(p.gnormal, p.point), 0.0f) << kModeNames[mode] << c.mirrored << c.flip;
      }
      d.s.end();
    }
}

namespace nurbs_render_test {

struct Budgeted {
  std::vector<Pixel> pixels;
  uint64_t collapses = 0;
  long expandedTriangles = 0;
};

// The on-demand sphere under a budget of the core's on-demand memory.
Budgeted budgetedRender(uint64_t budget) {
  LumoTest::PrimitiveNodeDesc<meshrender::BudgetNode> desc(0x77F29A74, "TestNurbsBudgetNode");
  NurbsScene d(sphereNet(), false);
  d.setOne("maxSubdivDepth", 12);
  d.s.manager->registerPluginDesc(&desc, nullptr);
  auto *node = static_cast<meshrender::BudgetNode *>(d.s.manager->newPlugin("TestNurbsBudgetNode", nullptr, 0));
  Budgeted out;
  EXPECT_NE(node, nullptr);
  if (!node) return out;
  node->geometry = static_cast<PluginBase *>(d.surface);
  node->budget = budget;
  d.node = node;
  EXPECT_EQ(d.begin(), 1);
  out.pixels = d.render();
  out.collapses = node->server ? node->server->raycaster().collapses() : 0;
  if (d.instance()) out.expandedTriangles = d.instance()->expandedTriangles.load();
  d.s.end();
  EXPECT_TRUE(d.instance() == nullptr || d.instance()->cells.empty());
  d.s.manager->deletePlugin(node);
  return out;
}

} // namespace nurbs_render_test

// Cells collapsed to make room and expanded again give the same triangles
// with the same face indices: the render equals the unlimited one. Under
// the budget later rows come back to cells that rows before them collapsed:
// some ten thousand triangles are made again, and re-expansions that gave
// their triangles other indices would change over a hundred pixels. A
// smaller budget collapses on nearly every row, at five times the cost.
TEST(NurbsRender, ABudgetThatForcesCollapsesChangesNoPixel) {
  const Budgeted unlimited = budgetedRender(uint64_t(1) << 40);
  const Budgeted limited = budgetedRender(384 * 1024);
  EXPECT_EQ(unlimited.collapses, 0u);
  EXPECT_GT(limited.collapses, 0u);
  // Some cell was expanded again after its collapse.
  EXPECT_GT(limited.expandedTriangles, unlimited.expandedTriangles);
  ASSERT_EQ(limited.pixels.size(), unlimited.pixels.size());
  int mismatches = 0;
  for (size_t i = 0; i < limited.pixels.size(); ++i) mismatches += !(limited.pixels[i] == unlimited.pixels[i]);
  EXPECT_EQ(mismatches, 0);
}

// Eight render threads reach the cells of the one surface at once: each
// expansion holds the instance's lock, each hit evaluates with its own
// thread's evaluator, and every pixel is the one-thread pixel.
TEST(NurbsRender, EightRenderThreadsGiveTheOneThreadImage) {
  const std::vector<Pixel> &single = fineOnDemandRender().pixels;
  ASSERT_EQ(single.size(), size_t(kSide * kSide));
  constexpr int kThreads = 8;
  NurbsScene d;
  d.fine(0);
  d.s.sdata->threadCount = kThreads;
  ASSERT_EQ(d.begin(), 1);
  EXPECT_GE(d.instance()->evaluatorCount, kThreads);
  std::vector<Pixel> many(single.size());
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Start together, so that several threads meet collapsed cells at once.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = t; i < kSide * kSide; i += kThreads) many[size_t(i)] = d.pixel(i, t);
    });
  for (std::thread &t : threads) t.join();
  d.s.end();
  int mismatches = 0;
  for (size_t i = 0; i < single.size(); ++i) mismatches += !(many[i] == single[i]);
  EXPECT_EQ(mismatches, 0);
}

// Which cell a ray reaches first decides nothing: the sphere traced from its
// last pixel to its first meets every triangle under the index it has when
// traced from the first pixel on, and no expansion takes an index of the ray
// server's (the compile reserved every cell's), so none can take one that
// another surface's expansion on another thread is about to use.
TEST(NurbsRender, FaceIdsDoNotDependOnWhichCellARayReachesFirst) {
  std::vector<Pixel> orders[2];
  for (int reversed = 0; reversed < 2; ++reversed) {
    NurbsScene d;
    ASSERT_EQ(d.begin(), 1);
    ASSERT_GT(d.instance()->cells.size(), 1u);
    RayServerInterface *server = getRayServer(&d.s.renderer);
    ASSERT_NE(server, nullptr);
    const int next = server->reserveTags(0);
    std::vector<Pixel> &px = orders[reversed];
    px.resize(size_t(kSide * kSide));
    for (int k = 0; k < kSide * kSide; ++k) {
      const int i = reversed ? kSide * kSide - 1 - k : k;
      px[size_t(i)] = d.pixel(i);
    }
    EXPECT_EQ(server->reserveTags(0), next);
    d.s.end();
  }
  int mismatches = 0, hits = 0;
  for (size_t i = 0; i < orders[0].size(); ++i) {
    mismatches += !(orders[1][i] == orders[0][i]);
    hits += orders[0][i].hit;
  }
  EXPECT_GT(hits, kSide * kSide / 3);
  EXPECT_EQ(mismatches, 0);
}

// The library's own plug-in, made by the plug-in manager and placed by the
// scene: its instance renders the sphere.
TEST(NurbsRender, TheLoadedLibraryRendersTheSphere) {
  NurbsScene d(sphereNet(), false);
  d.fine();
  const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_GeomStaticNurbs.so";
  ASSERT_NE(d.s.manager->loadLibrary(path.c_str(), &d.s.host, nullptr), nullptr);
  Plugin *loaded = d.s.manager->newPlugin("GeomStaticNURBS", nullptr, 0);
  ASSERT_NE(loaded, nullptr);
  // The net as the in-process plug-in has it, parameter by parameter.
  auto *lumo = static_cast<LumoPluginInterface *>(loaded->newInterface(EXT_LUMO_PLUGIN));
  ASSERT_NE(lumo, nullptr);
  for (const auto &p : d.params) ASSERT_EQ(lumo->getParameterList()->setParameter(p.get()), 1);
  d.node = d.s.addNode(static_cast<PluginBase *>(loaded));
  ASSERT_EQ(d.s.begin(), 1);
  const Pixel centre = d.pixel(kSide * kSide / 2 + kSide / 2), corner = d.pixel(0);
  ASSERT_EQ(centre.hit, 1);
  EXPECT_NEAR(centre.distance, 9.0, 1e-3);
  EXPECT_GT(unit(centre.normal).z, 0.999f);
  EXPECT_EQ(corner.hit, 0);
  d.s.end();
}

// A node given a BRDF has the BSDF and no material. A unit NURBS square
// facing the lit plane scene's light from one unit below it is lit in every
// form by the Lambert law the plane follows (cos θ / d², 1 under the light):
// its hits reach the BSDF whether the instance or a cell primitive fills them.
TEST(NurbsRender, ABSDFWithoutAMaterialLightsTheSurfaceInEveryForm) {
  using meshrender::LitPlaneScene;
  const float depth = LitPlaneScene::depth - 1.0f;
  // The view's width at unit depth over its pixels: 2 tan(fov / 2) / width.
  const float pixel = 2.0f / (LitPlaneScene::depth * float(LitPlaneScene::step));
  for (int mode = 0; mode < 3; ++mode) {
    NurbsSurface square(squareNet());
    square.setMode(mode);
    square.cacheParams();
    LitPlaneScene lit;
    lit.place(square.surface, Transform(Matrix(1), Vector(-0.5f, -0.5f, -depth)));
    const std::vector<float> row = lit.render();
    ASSERT_EQ(row.size(), size_t(LitPlaneScene::width)) << kModeNames[mode];
    const int c = LitPlaneScene::width / 2;
    for (int dx : {0, 10, -15}) {
      const float x = float(dx) * pixel * depth;
      EXPECT_NEAR(row[size_t(c + dx)], std::pow(1.0f + x * x, -1.5f), 0.005f) << kModeNames[mode] << " " << dx;
    }
  }
}
