// LightSpot rendered through the core over the lit plane: with a cone of 2
// rad (half 1 rad) the point 2 aside of the light's foot, at 45°, is lit as
// by a point light, (1/√2)³ / 4; with a cone of 1 rad it is outside the hard
// edge and black.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/lit_plane_scene.h"

using namespace meshrender;

namespace {

TEST(SpotRender, ConeLightsThePlaneInsideItsEdge) {
  struct Row {
    float cone;
    float want;
  };
  const float inside = std::pow(1.0f / std::sqrt(2.0f), 3.0f) / 4.0f;
  for (const Row &r : {Row{2.0f, inside}, Row{1.0f, 0.0f}}) {
    SCOPED_TRACE(r.cone);
    LitPlaneScene scene("LightSpot");
    scene.setLight(new DefRealParam("coneAngle", r.cone));
    const std::vector<float> row = scene.render();
    ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
    const int c = LitPlaneScene::width / 2, k = LitPlaneScene::step;
    EXPECT_NEAR(row[c], 0.25f, 0.0025f);
    EXPECT_NEAR(row[c + k], r.want, 0.01f * inside);
    EXPECT_NEAR(row[c - k], r.want, 0.01f * inside);
  }
}

} // namespace
