// The MaxTex lights rendered through the core on a Lambertian plane: the
// omni's inverse-square fall-off, the spot's cone against the omni, and the
// directional beam's smooth edge between hotspot and fall-off.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/lit_plane_scene.h"

namespace {

using meshrender::LitPlaneScene;

constexpr int litCentre = LitPlaneScene::width / 2;

// The row lit by `type` with decay 2 from distance 1 and the further
// parameters given.
std::vector<float> maxLitRow(const char *type, std::vector<LUtils::LumoPluginParameter *> extra,
                             const LUtils::Vector &offset = LUtils::Vector(0.0f, 0.0f, 0.0f)) {
  LitPlaneScene scene(type, "TexMax");
  if (!scene.light) return {};
  const LUtils::Vector at(0.0f, 0.0f, -LitPlaneScene::depth + LitPlaneScene::height);
  scene.setLight(new LUtils::DefTransformParam("transform", LUtils::Transform(LUtils::Matrix(1), at + offset)));
  scene.setLight(new LUtils::DefIntParam("decay_type", 2));
  scene.setLight(new LUtils::DefRealParam("decay_start", 1.0));
  for (LUtils::LumoPluginParameter *p : extra) scene.setLight(p);
  return scene.render();
}

TEST(MaxLightsRender, OmniFallsOffAsCosOverDistanceSquared) {
  const std::vector<float> row = maxLitRow("LightOmniMax", {});
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  const float below = row[litCentre], aside = row[litCentre + LitPlaneScene::step];
  ASSERT_GT(below, 0.0f);
  const float want = std::pow(1.0f / std::sqrt(2.0f), 3.0f);
  EXPECT_NEAR(aside / below, want, 0.02f * want) << below << " " << aside;
}

TEST(MaxLightsRender, SpotMatchesTheOmniInsideItsConeAndIsBlackOutside) {
  const std::vector<float> omni = maxLitRow("LightOmniMax", {});
  const std::vector<float> spot = maxLitRow("LightSpotMax", {new LUtils::DefRealParam("fallsize", M_PI / 2.0),
                                                             new LUtils::DefRealParam("hotspot", M_PI / 4.0)});
  ASSERT_EQ(omni.size(), size_t(LitPlaneScene::width));
  ASSERT_EQ(spot.size(), size_t(LitPlaneScene::width));
  EXPECT_NEAR(spot[litCentre], omni[litCentre], 0.01f * omni[litCentre]);
  // 3 to the side of the foot, 2 below the light: 56 degrees off the axis.
  EXPECT_EQ(spot[litCentre + 75], 0.0f);
  EXPECT_EQ(spot[litCentre - 75], 0.0f);
  EXPECT_GT(omni[litCentre + 75], 0.0f);
}

TEST(MaxLightsRender, DirectBeamHalvesHalfwayThroughItsEdge) {
  // The light stands 0.02 to the left, so pixel 137 sees the plane 1.5 from
  // the beam's axis and pixel 162 at 2.5.
  const std::vector<float> row =
      maxLitRow("LightDirectMax", {new LUtils::DefRealParam("fallsize", 2.0), new LUtils::DefRealParam("hotspot", 1.0)},
                LUtils::Vector(-0.02f, 0.0f, 0.0f));
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  const float axis = row[litCentre];
  ASSERT_GT(axis, 0.0f);
  EXPECT_NEAR(row[litCentre + 37] / axis, 0.5f, 0.02f * 0.5f);
  EXPECT_EQ(row[litCentre + 62], 0.0f);
}

} // namespace
