// SunLight rendered through the core: the white Lambertian plane of the
// lit-plane scene under a sun 60° from its normal, with shadows on. Every
// point of the plane gets 2ρ·sunIrradiance·cos 60° times the photometric
// scale of the front end's units record (0.001); a small square between a
// point and the sun puts it in shadow.
#include <gtest/gtest.h>

#include <cmath>

#include "lumo/sequence_interfaces.h"
#include "plugins/lights/sunsky/sun_sky_model.h"
#include "tests/support/lit_plane_scene.h"

using namespace meshrender;

namespace {

const float sunRenderAngle = 60.0f * float(M_PI) / 180.0f;
const Vector sunRenderDir(std::sin(sunRenderAngle), 0.0f, std::cos(sunRenderAngle));

struct SunPlaneScene : LitPlaneScene {
  SunPlaneScene() : LitPlaneScene("SunLight", "sunsky") {
    setLight(new DefTransformParam(
        "transform",
        Transform(Matrix(Vector(0.0f, 1.0f, 0.0f), crossf(sunRenderDir, Vector(0.0f, 1.0f, 0.0f)), sunRenderDir),
                  Vector(0.0f, 0.0f, 0.0f))));
  }
  // 2ρ·sunIrradiance.r·cos θ with ρ 1, in the units record's scale.
  float expectedRed() {
    auto *units = static_cast<SequenceDataUnitsInfo *>(s.sdata->newInterface(EXT_SDATA_UNITSINFO));
    EXPECT_NE(units, nullptr);
    const float scale = units ? float(units->photometricScale) : 1.0f;
    EXPECT_FLOAT_EQ(scale, 0.001f);
    LumoTextures::SunParams p;
    p.sunDirection = sunRenderDir;
    LumoTextures::SunSkyModel m;
    m.build(p, 1);
    return 2.0f * m.sunIrradiance.r * std::cos(sunRenderAngle) * scale;
  }
};

TEST(SunRender, LambertPlaneGetsTwiceIrradianceCosTheta) {
  SunPlaneScene scene;
  const float want = scene.expectedRed();
  const std::vector<float> row = scene.render();
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  const int c = LitPlaneScene::width / 2, k = LitPlaneScene::step;
  for (int x : {c - k, c, c + k}) EXPECT_NEAR(row[size_t(x)], want, 0.005f * want) << x;
}

// The square sits one unit above the point 2 to the right, on its way to
// the sun and out of the camera's view of it and of the centre.
TEST(SunRender, SquareTowardsTheSunShadowsThePoint) {
  SunPlaneScene scene;
  const float want = scene.expectedRed();
  const float up = 1.0f, along = up / sunRenderDir.z;
  scene.addPlane(0.4f, Vector(2.0f, 0.0f, -LitPlaneScene::depth) + sunRenderDir * along);
  const std::vector<float> row = scene.render();
  ASSERT_EQ(row.size(), size_t(LitPlaneScene::width));
  const int c = LitPlaneScene::width / 2, k = LitPlaneScene::step;
  EXPECT_EQ(row[size_t(c + k)], 0.0f);
  EXPECT_NEAR(row[size_t(c)], want, 0.005f * want);
}

} // namespace
