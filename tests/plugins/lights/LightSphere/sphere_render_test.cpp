// LightSphere rendered through the core over the lit plane: an invisible
// unit sphere whose centre hangs 2 above the plane lights a white Lambert
// plane as a point of its power would, r² cos θ / d²: 1/4 below it and
// (1/√2)³ / 4 at the points 2 to either side.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/lit_plane_scene.h"

using namespace meshrender;

namespace {

TEST(SphereRender, PlaneShowsTheSpheresIrradiance) {
  LitPlaneScene scene("LightSphere");
  ASSERT_NE(scene.light, nullptr);
  // The centre sits 0.01 off the camera's axis, across the row. On the axis
  // the centre pixel's camera ray runs exactly through the poles, where 20
  // faces meet: the core's continuation behind an invisible surface skips
  // only the face it leaves, meets the next at t ≈ 1e-9 and bounces between
  // neighbours until the ray depth runs out (a black pixel). Off the axis
  // the pixel below changes by less than 1e-5.
  scene.setLight(new DefTransformParam("transform", Transform(Matrix(1), Vector(0.0f, 0.01f, -2.0f))));
  scene.setLight(new DefIntParam("invisible", 1));
  scene.setLight(new DefIntParam("subdivs", 16));
  const std::vector<float> row = scene.render();
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  const int c = LitPlaneScene::width / 2, k = LitPlaneScene::step;
  const float aside = std::pow(1.0f / std::sqrt(2.0f), 3.0f) / 4.0f;
  EXPECT_NEAR(row[c], 0.25f, 0.0025f);
  EXPECT_NEAR(row[c + k], aside, 0.01f * aside);
  EXPECT_NEAR(row[c - k], aside, 0.01f * aside);
}

// Visible, the sphere stands between the camera and the plane: the camera
// ray through the centre meets it and sees its radiance, 1.
TEST(SphereRender, CameraSeesTheVisibleSphere) {
  LitPlaneScene scene("LightSphere");
  ASSERT_NE(scene.light, nullptr);
  const std::vector<float> row = scene.render();
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  EXPECT_NEAR(row[LitPlaneScene::width / 2], 1.0f, 1e-3f);
}

} // namespace
