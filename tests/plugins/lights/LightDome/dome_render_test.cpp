// LightDome rendered through the core. A white Lambertian surface that sees
// nothing but a uniform dome of radiance L reflects L (colours carry π): the
// white furnace. Camera rays that leave the scene meet the dome and see its
// colour exactly; a hemisphere dome lights the upward plane of the lit-plane
// scene alike and is never seen by the camera's downward rays.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/lit_plane_scene.h"

using namespace meshrender;

namespace {

constexpr float domeFurnaceColor = 0.8f;

void setDome(LitPlaneScene &scene, int spherical) {
  scene.setLight(new DefColorParam("color", Color(domeFurnaceColor)));
  scene.setLight(new DefIntParam("dome_spherical", spherical));
  scene.setLight(new DefIntParam("subdivs", 24));
}

TEST(DomeRender, WhiteFurnaceSphere) {
  LitPlaneScene scene("LightDome");
  ASSERT_NE(scene.light, nullptr);
  setDome(scene, 1);
  // Shadows on: a ray leaving a face must not meet the faces around it.
  // The plane goes; a unit sphere 4 ahead fills the pixels within ±25 of
  // the centre (tan asin(1/4) = 0.258, 0.01 per pixel).
  scene.nodes[0]->geometry = nullptr;
  Plugin *sphere = scene.s.manager->newPlugin("GeomSphere", nullptr, 0);
  ASSERT_NE(sphere, nullptr);
  scene.set(sphere, new DefRealParam("radius", 1.0));
  scene.set(sphere, new DefIntParam("subdivs", 64));
  scene.nodes[0]->geometry = sphere;
  scene.nodes[0]->transforms = {Transform(Matrix(1), Vector(0.0f, 0.0f, -LitPlaneScene::depth))};
  const std::vector<float> row = scene.render();
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  const int c = LitPlaneScene::width / 2;
  for (int x = 0; x < LitPlaneScene::width; ++x) {
    const int off = std::abs(x - c);
    if (off <= 24) {
      EXPECT_NEAR(row[size_t(x)], domeFurnaceColor, 0.01f * domeFurnaceColor) << x;
    }
    if (off >= 28) {
      EXPECT_FLOAT_EQ(row[size_t(x)], domeFurnaceColor) << x;
    }
  }
}

// The plane's top sees the upper half of a spherical dome alike.
TEST(DomeRender, DomeOverThePlane) {
  for (int enabled : {1, 0})
  for (int spherical : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << enabled << " " << spherical);
    LitPlaneScene scene("LightDome");
    ASSERT_NE(scene.light, nullptr);
    setDome(scene, spherical);
    scene.setLight(new DefIntParam("enabled", enabled));
    const std::vector<float> row = scene.render();
    ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
    const float want = enabled ? domeFurnaceColor : 0.0f;
    for (int x = 0; x < LitPlaneScene::width; x += 25) EXPECT_NEAR(row[size_t(x)], want, 0.01f * domeFurnaceColor) << x;
  }
}

// With the hidden-lights switch camera rays pass the dome to the black
// background, while the 2 × 2 plane it lights stays as lit.
TEST(DomeRender, HiddenLightsHideTheDomeFromCameraRays) {
  LitPlaneScene scene("LightDome");
  ASSERT_NE(scene.light, nullptr);
  setDome(scene, 1);
  scene.nodes[0]->geometry = nullptr;
  scene.addPlane(2.0f, Vector(0.0f, 0.0f, -LitPlaneScene::depth));
  scene.s.sdata->params.options.light_hideLightSurfaces = 1;
  const std::vector<float> row = scene.render();
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  const int c = LitPlaneScene::width / 2;
  EXPECT_NEAR(row[size_t(c)], domeFurnaceColor, 0.01f * domeFurnaceColor);
  EXPECT_EQ(row[0], 0.0f);
  EXPECT_EQ(row[size_t(LitPlaneScene::width - 1)], 0.0f);
}

} // namespace
