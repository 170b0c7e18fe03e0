// XSITex trees rendered through the core: a hard-threshold rock mapped by
// world position as the colour of the lit plane's diffuse BRDF gives pixels
// of the black and of the white plane only, both present; and an image map
// (the core's bitmap buffer under TexXSIBitmap, through TexXSIColorCorrection)
// shows its dark and light columns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugins/textures/base/png_fixture.h"
#include "tests/support/lit_plane_scene.h"

namespace {

using meshrender::LitPlaneScene;

// Renders the plane and returns one brightness per pixel across its width. With textured false no
// plug-in replaces the diffuse colour, so that row is the baseline both tests divide their results
// by. A failed set-up returns an empty row, which the caller's size check catches before any pixel
// is indexed.
std::vector<float> rockRow(bool textured) {
  LitPlaneScene scene("LightOmni");
  if (textured) {
    for (const char *lib : {"TexXSI", "UVWGenPlanarWorld"}) {
      const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_" + lib + ".so";
      // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function
      // returning void. A library that fails to load is reported here, and the null check below
      // then ends the set-up.
      EXPECT_NE(scene.s.manager->loadLibrary(path.c_str(), &scene.s.host, nullptr), nullptr) << path;
    }
    LUtils::Plugin *gen = scene.s.manager->newPlugin("UVWGenPlanarWorld", nullptr, 0);
    LUtils::Plugin *rock = scene.s.manager->newPlugin("TexXSIRock", nullptr, 0);
    if (!gen || !rock) {
      ADD_FAILURE() << "no rock or generator";
      return {};
    }
    scene.set(rock, new LUtils::DefPluginParam("uvwgen", gen));
    scene.set(rock, new LUtils::DefRealParam("diffusion", 0.0));
    scene.set(rock, new LUtils::DefRealParam("grain_size", 0.5));
    scene.set(scene.diffuse, new LUtils::DefPluginParam("color_tex", rock));
  }
  return scene.render();
}

TEST(XsiRender, HardRockShowsBothColoursOnTheLitPlane) {
  const std::vector<float> plain = rockRow(false), rock = rockRow(true);
  ASSERT_EQ(plain.size(), size_t(LitPlaneScene::width));
  ASSERT_EQ(rock.size(), size_t(LitPlaneScene::width));
  int dark = 0, lit = 0;
  for (int x = 0; x < LitPlaneScene::width; x++) {
    ASSERT_TRUE(std::isfinite(rock[size_t(x)])) << x;
    // The texture may only darken the plane, so the plain row is an upper limit. The relative 0.1
    // % and the absolute 1e-6 leave room for rounding in bright and in almost black pixels.
    EXPECT_LE(rock[size_t(x)], plain[size_t(x)] * 1.001f + 1e-6f) << x;
    // Both comparisons are strict, so a pixel that is 0 in both rows counts as neither dark nor
    // lit. With a plain value of 0.5, dark means below 0.005 and lit above 0.495.
    if (rock[size_t(x)] < 0.01f * plain[size_t(x)]) dark++;
    if (rock[size_t(x)] > 0.99f * plain[size_t(x)]) lit++;
  }
  EXPECT_GT(dark, 10);
  EXPECT_GT(lit, 10);
}

// A 2 x 2 image, black on the left and white on the right, repeated along
// the plane by world position.
std::vector<float> imageRow(const std::string &png) {
  // The tree is built from the leaves up: the buffer and the generator feed the image, the image
  // feeds the correction, and the correction becomes the diffuse colour.
  LitPlaneScene scene("LightOmni");
  for (const char *lib : {"TexXSI", "UVWGenPlanarWorld", "BitmapBuffer"}) {
    const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_" + lib + ".so";
    EXPECT_NE(scene.s.manager->loadLibrary(path.c_str(), &scene.s.host, nullptr), nullptr) << path;
  }
  LUtils::Plugin *gen = scene.s.manager->newPlugin("UVWGenPlanarWorld", nullptr, 0);
  LUtils::Plugin *buffer = scene.s.manager->newPlugin("BitmapBuffer", nullptr, 0);
  LUtils::Plugin *image = scene.s.manager->newPlugin("TexXSIBitmap", nullptr, 0);
  LUtils::Plugin *correction = scene.s.manager->newPlugin("TexXSIColorCorrection", nullptr, 0);
  if (!gen || !buffer || !image || !correction) {
    ADD_FAILURE() << "a plug-in of the tree is missing";
    return {};
  }
  scene.set(buffer, new LUtils::DefStringParam("file", png.c_str()));
  scene.set(buffer, new LUtils::DefIntParam("filter_type", 0));
  scene.set(image, new LUtils::DefPluginParam("bitmap", buffer));
  scene.set(image, new LUtils::DefPluginParam("uvwgen", gen));
  scene.set(correction, new LUtils::DefPluginParam("xsi_color", image));
  scene.set(scene.diffuse, new LUtils::DefPluginParam("color_tex", correction));
  return scene.render();
}

TEST(XsiRender, AnImageMapShowsItsColumnsOnTheLitPlane) {
  const std::string png = TexFixtures::processFile(::testing::TempDir(), "xsi_render_columns");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before imageRow opens it. The file is removed only after imageRow has rendered and
  // returned.
  std::ofstream(png, std::ios::binary) << TexFixtures::rgbaPng(
      2, 2, {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255});
  const std::vector<float> plain = rockRow(false), image = imageRow(png);
  std::remove(png.c_str());
  ASSERT_EQ(image.size(), size_t(LitPlaneScene::width));
  int dark = 0, lit = 0;
  for (int x = 0; x < LitPlaneScene::width; x++) {
    ASSERT_TRUE(std::isfinite(image[size_t(x)])) << x;
    EXPECT_LE(image[size_t(x)], plain[size_t(x)] * 1.001f + 1e-6f) << x;
    // The limits of 10 % and 90 % are wider than the rock's 1 % and 99 %. A pixel in between, such
    // as 0.5 of the plain value, is allowed but counts for neither column.
    if (image[size_t(x)] < 0.1f * plain[size_t(x)]) dark++;
    if (image[size_t(x)] > 0.9f * plain[size_t(x)]) lit++;
  }
  EXPECT_GT(dark, 2);
  EXPECT_GT(lit, 2);
}

} // namespace
