// The renderer's camera path: setCameraRaySampler installs the camera.
#include <gtest/gtest.h>

#include "lumo/render_interfaces.h"
#include "tests/support/render_fixtures.h"

using namespace LUtils;
using render_fixtures::RenderSetup;

namespace {
class FixedCamera : public LumoCamera {
public:
  int getScreenRay(double, double, double, float, float, CameraRay &, double &, double &, Vector *,
                   Color &) override {
    return 0;
  }
  int getScreenRays(CameraRayPacket &, const double *, const double *, const float *, const float *, int) override {
    return 0;
  }
};
} // namespace

TEST(Renderer, SetCameraRaySamplerInstallsTheCamera) {
  RenderSetup setup(4, 4, 4, 1);
  FixedCamera a, b;
  LumoPluginRenderer &r = setup.renderer;
  r.setCameraRaySampler(&a, 0, nullptr);  // no sequence: nothing to install in
  ASSERT_EQ(r.beginSequence(&setup.sdata), 1);
  r.setCameraRaySampler(&a, 0, nullptr);
  EXPECT_EQ(setup.sdata.camera, &a);
  r.setCameraRaySampler(&b, 2, nullptr);
  EXPECT_EQ(setup.sdata.camera, &b);
  r.setCameraRaySampler(&a, 1, nullptr);  // not a mode
  EXPECT_EQ(setup.sdata.camera, &b);
  setup.sdata.camera = nullptr;
  r.endSequence();
}
