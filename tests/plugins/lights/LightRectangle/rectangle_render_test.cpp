// LightRectangle rendered through the core over the lit plane: a default
// 2 × 2 light, invisible to camera rays and casting shadows, hangs at height h
// facing the Lambertian plane. A white Lambert surface under a uniform
// rectangle of radiance 1 (colours carry π) shows the differential form
// factor of the rectangle, which the pixels must match within 1 %.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/lit_plane_scene.h"

using namespace meshrender;

namespace {

// Form factor from a point to a parallel a × b rectangle at height h with one
// corner above the point.
double cornerFormFactor(double a, double b, double h) {
  const double x = a / h, y = b / h;
  const double sx = std::sqrt(1.0 + x * x), sy = std::sqrt(1.0 + y * y);
  return (x / sx * std::atan(y / sx) + y / sy * std::atan(x / sy)) / (2.0 * M_PI);
}

TEST(RectangleRender, PixelsShowTheFormFactor) {
  struct Row {
    float height;
    int offset;  // pixels from the centre; step pixels are 2 units on the plane
    double want; // from the corner sums
  };
  const double aside = 2.0 * (cornerFormFactor(3.0, 1.0, 2.0) - cornerFormFactor(1.0, 1.0, 2.0));
  const Row rows[] = {
      {1.0f, 0, 4.0 * cornerFormFactor(1.0, 1.0, 1.0)},
      {2.0f, 0, 4.0 * cornerFormFactor(1.0, 1.0, 2.0)},
      {2.0f, LitPlaneScene::step, aside},
  };
  // The published values the corner sums reproduce.
  EXPECT_NEAR(rows[0].want, 0.55413, 5e-5);
  EXPECT_NEAR(rows[1].want, 0.23946, 5e-5);
  EXPECT_NEAR(aside, 0.08435, 5e-5);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.height);
    LitPlaneScene scene("LightRectangle", r.height);
    ASSERT_NE(scene.light, nullptr);
    scene.set(scene.light, new DefIntParam("invisible", 1));
    scene.set(scene.light, new DefIntParam("subdivs", 16));
    const std::vector<float> row = scene.render();
    ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
    const float got = row[LitPlaneScene::width / 2 + r.offset];
    EXPECT_NEAR(got, r.want, 0.01 * r.want) << r.offset;
    // Symmetric about the light.
    EXPECT_NEAR(row[LitPlaneScene::width / 2 - r.offset], got, 0.01 * r.want);
  }
}

} // namespace

namespace {

// A visible light between the camera and the plane, seen from behind its
// emitting face: single-sided it is an unlit opaque surface, double-sided
// the camera ray through the centre sees its radiance (a camera ray's
// density makes the weight 1).
TEST(RectangleRender, CameraSeesTheVisibleSurface) {
  for (int two : {0, 1}) {
    SCOPED_TRACE(two);
    LitPlaneScene scene("LightRectangle", 1.0f);
    ASSERT_NE(scene.light, nullptr);
    scene.set(scene.light, new DefIntParam("doubleSided", two));
    const std::vector<float> row = scene.render();
    ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
    EXPECT_NEAR(row[LitPlaneScene::width / 2], two ? 1.0f : 0.0f, 1e-3f);
  }
}

} // namespace

namespace {

// With one transparency level a shadow ray still reaches the light: its
// own face, which it ends on, is no surface on the way. At a height no
// float holds (the rays' ends then fall on either side of the face) about a
// third of the rays met it and came out shadowed.
TEST(RectangleRender, OneTransparencyLevelStillLights) {
  const float h = 1.99f;
  LitPlaneScene scene("LightRectangle", h);
  ASSERT_NE(scene.light, nullptr);
  scene.set(scene.light, new DefIntParam("invisible", 1));
  scene.set(scene.light, new DefIntParam("subdivs", 16));
  scene.s.sdata->params.options.mtl_transpMaxLevels = 1;
  const std::vector<float> row = scene.render();
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  const double want = 4.0 * cornerFormFactor(1.0, 1.0, h);
  EXPECT_NEAR(row[LitPlaneScene::width / 2], want, 0.01 * want);
}

} // namespace
