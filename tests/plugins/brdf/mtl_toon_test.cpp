// MtlToon rendered through the front end: a small square in front of the
// lit plane, seen through the toon material over a diffuse base. The square
// at depth 3 spans x in [-1, 1], its edges fall at 100 -+ 100/3 pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lumo/render_interfaces.h"
#include "tests/support/lit_plane_scene.h"

using namespace meshrender;

namespace {

constexpr float kToonSquareDepth = 3.0f;
constexpr float kToonEdges[2] = {100.0f - 100.0f / kToonSquareDepth, 100.0f + 100.0f / kToonSquareDepth};

// Gives each camera ray its step of direction per pixel across and down the
// image (the scene's pinhole: 2 tan(fov / 2) / width = 0.01 at the origin).
class ToonPixelSteps : public LumoCameraSampler {
public:
  void initRayContext(LumoContext &rc) override {
    rc.ownDiff[0] = rc.ownDiff[1] = Vector(0.0f, 0.0f, 0.0f);
    rc.ownDiff[2] = Vector(0.01f, 0.0f, 0.0f);
    rc.ownDiff[3] = Vector(0.0f, -0.01f, 0.0f);
    rc.rayDifferentials = rc.ownDiff;
  }
};

// The row with the square shaded by the diffuse base alone or through MtlToon.
std::vector<float> renderToonSquare(bool toon, float opacity = 1.0f) {
  ToonPixelSteps steps;
  LitPlaneScene scene;
  scene.s.sdata->cameraSampler = &steps;
  scene.addPlane(2.0f, Vector(0.0f, 0.0f, -kToonSquareDepth));
  if (toon) {
    const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_MtlToon.so";
    EXPECT_NE(scene.s.manager->loadLibrary(path.c_str(), &scene.s.host, nullptr), nullptr);
    Plugin *m = scene.s.manager->newPlugin("MtlToon", nullptr, 0);
    EXPECT_NE(m, nullptr);
    if (!m) return {};
    scene.set(m, new DefPluginParam("base_mtl", scene.diffuse));
    scene.set(m, new DefRealParam("lineWidth", 2.0f));
    scene.set(m, new DefRealParam("opacity", opacity));
    scene.nodes.back()->bsdf = static_cast<BSDFInterface *>(m->newInterface(EXT_BSDF));
    scene.nodes.back()->material = static_cast<MaterialInterface *>(m->newInterface(EXT_MATERIAL));
    EXPECT_NE(scene.nodes.back()->material, nullptr);
  }
  return scene.render();
}

float distanceToToonEdge(int x) {
  return std::min(std::fabs(float(x) - kToonEdges[0]), std::fabs(float(x) - kToonEdges[1]));
}

// The black outline lies on the square's pixels next to its silhouette and
// nowhere on its flat interior; elsewhere the base material shows unchanged.
TEST(MtlToonRender, OutlineOnlyAtTheSilhouette) {
  const std::vector<float> base = renderToonSquare(false);
  const std::vector<float> toon = renderToonSquare(true);
  ASSERT_EQ(base.size(), size_t(LitPlaneScene::width));
  ASSERT_EQ(toon.size(), base.size());
  int lineAt[2] = {0, 0};
  for (int x = 0; x < LitPlaneScene::width; ++x) {
    const bool onSquare = float(x) > kToonEdges[0] - 1.0f && float(x) < kToonEdges[1] + 1.0f;
    const bool isLine = toon[size_t(x)] == 0.0f && base[size_t(x)] > 0.0f;
    if (isLine) {
      EXPECT_LT(distanceToToonEdge(x), 2.5f) << x;
      EXPECT_TRUE(onSquare) << x;
      ++lineAt[float(x) < 100.0f ? 0 : 1];
    } else if (distanceToToonEdge(x) > 2.5f) {
      EXPECT_NEAR(toon[size_t(x)], base[size_t(x)], 1e-4f + 1e-3f * base[size_t(x)]) << x;
    }
  }
  EXPECT_GT(lineAt[0], 0);
  EXPECT_GT(lineAt[1], 0);
  // The interior is lit: a line there would show as black.
  EXPECT_GT(toon[100], 0.1f);
}

// A half-opaque black line lets half of the base colour through.
TEST(MtlToonRender, HalfOpaqueLineHalvesTheBase) {
  const std::vector<float> base = renderToonSquare(false);
  const std::vector<float> toon = renderToonSquare(true, 0.5f);
  ASSERT_EQ(toon.size(), base.size());
  int lines = 0;
  for (int x = 0; x < LitPlaneScene::width; ++x) {
    if (std::fabs(toon[size_t(x)] - base[size_t(x)]) <= 1e-4f + 1e-3f * base[size_t(x)]) continue;
    EXPECT_LT(distanceToToonEdge(x), 2.5f) << x;
    EXPECT_NEAR(toon[size_t(x)], 0.5f * base[size_t(x)], 1e-3f * base[size_t(x)]) << x;
    ++lines;
  }
  EXPECT_GT(lines, 0);
}

} // namespace
