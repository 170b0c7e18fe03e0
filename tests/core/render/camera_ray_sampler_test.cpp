// The renderer's camera path: setCameraRaySampler installs the camera.
#include <gtest/gtest.h>

#include "lumo/render_interfaces.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/render_fixtures.h"

using namespace LUtils;
using render_fixtures::RenderSetup;

TEST(Renderer, SetCameraRaySamplerInstallsTheCamera) {
  RenderSetup setup(4, 4, 4, 1);
  LumoTest::RaylessCamera a, b;
  LumoPluginRenderer &r = setup.renderer;
  r.setCameraRaySampler(&a, 0, nullptr); // no sequence: nothing to install in
  ASSERT_EQ(r.beginSequence(&setup.sdata), 1);
  r.setCameraRaySampler(&a, 0, nullptr);
  EXPECT_EQ(setup.sdata.camera, &a);
  r.setCameraRaySampler(&b, 2, nullptr);
  EXPECT_EQ(setup.sdata.camera, &b);
  r.setCameraRaySampler(&a, 1, nullptr); // not a mode
  EXPECT_EQ(setup.sdata.camera, &b);
  setup.sdata.camera = nullptr;
  r.endSequence();
}
