// LightOmni rendered through the core: a Lambertian plane lit by the omni
// light from height 2 with inverse-square decay. Radiance falls off as
// cos θ / d², so the pixel that sees the plane 2 units to the side of the
// light's foot is (1/√2)³ as bright as the one below the light; a small
// occluder shadows one side.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/lit_plane_scene.h"

using namespace meshrender;

namespace {

TEST(OmniRender, LambertPlaneFallsOffAsCosOverDistanceSquared) {
  LitPlaneScene scene;
  const std::vector<float> row = scene.render();
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  const float below = row[LitPlaneScene::width / 2], aside = row[LitPlaneScene::width / 2 + LitPlaneScene::step];
  // A white Lambert surface under light 1 / d² reflects cos θ / d².
  EXPECT_NEAR(below, 0.25f, 0.005f);
  const float want = std::pow(1.0f / std::sqrt(2.0f), 3.0f);
  EXPECT_NEAR(aside / below, want, 0.02f * want) << below << " " << aside;
}

// A small square between the light and the point 2 to the left (out of the
// camera's view of that point) shadows it; the point to the right stays lit.
TEST(OmniRender, OccluderCastsAShadow) {
  LitPlaneScene scene;
  scene.addPlane(0.4f, Vector(-1.0f, 0.0f, -LitPlaneScene::depth + 1.0f));
  const std::vector<float> row = scene.render();
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  const int c = LitPlaneScene::width / 2, k = LitPlaneScene::step;
  EXPECT_EQ(row[c - k], 0.0f);
  EXPECT_NEAR(row[c + k], 0.25f * std::pow(1.0f / std::sqrt(2.0f), 3.0f), 0.005f);
}

} // namespace
