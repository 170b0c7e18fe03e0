// LightDirect rendered through the core over the lit plane. Tilted 60° from
// the plane's normal, parallel light of colour 1 gives a white Lambert plane
// cos 60° = 0.5 everywhere; a beam of radius 1 whose axis meets the plane
// below the camera lights only the points within 2 of that foot (the beam's
// section on the plane is stretched by 1 / cos 60°).
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/lit_plane_scene.h"

using namespace meshrender;

namespace {

TEST(DirectRender, TiltedBeamLightsThePlaneByTheCosine) {
  const float s = std::sqrt(3.0f) / 2.0f;
  // Z tilted towards +x; the axis runs 10 from the plane's point below the
  // camera, (0, 0, −4).
  const Vector x(0.5f, 0.0f, -s), y(0.0f, 1.0f, 0.0f), z(s, 0.0f, 0.5f);
  const Vector foot(0.0f, 0.0f, -LitPlaneScene::depth);
  for (float beam : {0.0f, 1.0f}) {
    SCOPED_TRACE(beam);
    LitPlaneScene scene("LightDirect");
    ASSERT_NE(scene.light, nullptr);
    scene.setLight(new DefTransformParam("transform", Transform(Matrix(x, y, z), foot + z * 10.0f)));
    scene.setLight(new DefRealParam("beamRadius", beam));
    const std::vector<float> row = scene.render();
    ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
    const int c = LitPlaneScene::width / 2, k = LitPlaneScene::step;
    // Pixels c ± k see the plane 2 either side: the beam's edge, left out.
    for (int px : {c, c + k / 2, c - k / 2, c + 3 * k / 2, c - 3 * k / 2, 0, LitPlaneScene::width - 1}) {
      const bool inBeam = std::abs(px - c) < k;
      const float want = beam == 0.0f || inBeam ? 0.5f : 0.0f;
      EXPECT_NEAR(row[size_t(px)], want, 0.0025f) << px;
    }
  }
}

} // namespace
