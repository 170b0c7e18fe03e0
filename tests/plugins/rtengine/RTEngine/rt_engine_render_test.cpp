// The engine end to end: a plane under a point light rendered by the engine
// into the frame buffer on two threads agrees with the core's own render of
// the same scene, which follows the analytic fall-off.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lumo/lumo_vfb.h"
#include "utils/threads/thread_manager.h"
#include "tests/support/lit_plane_scene.h"

using namespace LUtils;

namespace {

// Aborts the run once the frame buffer shows the plane under the light, or
// after a bounded number of polls.
class FirstImageProgress : public render_fixtures::RecordingProgress {
public:
  FirstImageProgress(LumoVFB *vfb, float threshold, int minPolls) : vfb(vfb), threshold(threshold), minPolls(minPolls) {}
  int CheckForAbort() override {
    if (done) return 1;
    Color c(0.0f);
    ++polls;
    done = polls > kMaxPolls || (polls >= minPolls && vfb->getPixel(126, meshrender::LitPlaneScene::width / 2, 0, c) &&
                                 c.r > threshold);
    return done ? 1 : 0;
  }
  int GetAbort() override { return done ? 1 : 0; }
  static constexpr int kMaxPolls = 100;
  LumoVFB *vfb;
  float threshold;
  int minPolls;
  bool done = false;
  int polls = 0;
};

// The scene's pinhole at the origin looking down -z, as the core's own
// camera sees the row: tan(fov / 2) = width / (depth x step).
class RowCamera : public LumoCamera {
public:
  int getScreenRay(double x, double y, double, float, float, CameraRay &ray, double &mn, double &mx,
                   Vector *differentials, Color &) override {
    const double w = meshrender::LitPlaneScene::width;
    const double t = w / (meshrender::LitPlaneScene::depth * meshrender::LitPlaneScene::step);
    ray.origin = Vector(0.0f, 0.0f, 0.0f);
    ray.direction = Vector(float((x - w / 2.0) * 2.0 * t / w), float((0.5 - y) * 2.0 * t / w), -1.0f);
    mn = 0.0;
    mx = 1e18;
    if (differentials)
      for (int k = 0; k < 4; ++k) differentials[k] = Vector(0.0f, 0.0f, 0.0f);
    return 1;
  }
  int getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU,
                    const float *lensV, int differentials) override {
    return fillScreenRays(*this, packet, xs, ys, lensU, lensV, differentials);
  }
};

// Renders scene's row with the engine on two threads into a frame buffer
// until the pixel under the camera shows more than threshold, after at least
// minPolls abort polls; the red channel of every pixel.
std::vector<float> renderWithEngine(meshrender::LitPlaneScene &scene, const std::vector<LumoPluginParameter *> &settings,
                                    float threshold = 0.01f, int minPolls = 0) {
  std::vector<float> row;
  const std::string path = LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_RTEngine.so";
  EXPECT_NE(scene.s.manager->loadLibrary(path.c_str(), &scene.s.host, nullptr), nullptr);
  Plugin *engine = scene.s.manager->newPlugin("RTEngine", nullptr, 0);
  EXPECT_NE(engine, nullptr);
  if (!engine) return row;
  scene.set(engine, new DefIntParam("separate_window", 0));
  for (LumoPluginParameter *p : settings) scene.set(engine, p);
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *out = vfb->newRegionDoneCallback(1);
  FirstImageProgress progress(vfb, threshold, minPolls);
  scene.s.sdata->imageOutput = out;
  scene.s.sdata->frameBuffer = vfb;
  scene.s.sdata->progress = &progress;
  scene.s.sdata->threadCount = 2;
  ThreadManager *threads = newThreadManager();
  scene.s.sdata->threadManager = threads;
  scene.s.fdata.img_width = meshrender::LitPlaneScene::width;
  scene.s.fdata.img_height = 1;
  RowCamera camera;
  if (scene.s.begin() == 1) {
    scene.s.sdata->camera = &camera;
    LumoImageData image;
    scene.s.renderer.renderImage(&image);
    scene.s.end();
    EXPECT_LE(progress.polls, FirstImageProgress::kMaxPolls);
    for (int x = 0; x < meshrender::LitPlaneScene::width; ++x) {
      Color c(0.0f);
      EXPECT_TRUE(vfb->getPixel(126, x, 0, c));
      row.push_back(c.r);
    }
  }
  vfb->deleteRegionDoneCallback(out);
  deleteDefaultLumoVFB(vfb);
  deleteThreadManager(threads);
  return row;
}

TEST(RTEngineRender, ALitPlaneMatchesTheCoresRender) {
  std::vector<float> coreRow;
  {
    meshrender::LitPlaneScene core;
    coreRow = core.render();
  }
  ASSERT_EQ(coreRow.size(), size_t(meshrender::LitPlaneScene::width));
  // The light hangs h = 2 above the plane: the irradiance falls with
  // cos^3 of the angle off its foot, so 2 units aside it is 2^-1.5 of the
  // centre's.
  const float centre = coreRow[100];
  EXPECT_NEAR(coreRow[50], centre * std::pow(2.0f, -1.5f), 0.02f * centre);
  meshrender::LitPlaneScene scene;
  const std::vector<float> row = renderWithEngine(scene, {});
  ASSERT_EQ(row.size(), coreRow.size());
  for (int x : {50, 100, 150}) EXPECT_NEAR(row[size_t(x)], coreRow[size_t(x)], 0.05f * coreRow[size_t(x)]) << x;
}

} // namespace
namespace {

// The lit plane without its light, of albedo 0.5, under a white background.
void makeFurnace(meshrender::LitPlaneScene &scene) {
  scene.s.manager->deletePlugin(scene.light);
  scene.light = nullptr;
  scene.set(scene.diffuse, new DefColorParam("color", Color(0.5f)));
  scene.s.fdata.background = Color(1.0f);
}

// A furnace: no light, a white background and a plane of albedo 0.5. A
// camera ray's diffuse bounce sees only the background, so every pixel shows
// the albedo, in the preview passes and in the full passes over pooled
// packets alike.
TEST(RTEngineRender, AFurnacePlaneShowsItsAlbedo) {
  meshrender::LitPlaneScene scene;
  makeFurnace(scene);
  const std::vector<float> row = renderWithEngine(scene, {new DefIntParam("trace_depth", 2)}, 0.45f, 5);
  ASSERT_EQ(row.size(), size_t(meshrender::LitPlaneScene::width));
  for (int x : {0, 50, 100, 150, 200}) EXPECT_NEAR(row[size_t(x)], 0.5f, 0.015f) << x;
}

// Without GI the furnace has nothing to show: the plane stays black.
TEST(RTEngineRender, AFurnaceWithoutGIIsBlack) {
  meshrender::LitPlaneScene scene;
  makeFurnace(scene);
  const std::vector<float> row =
      renderWithEngine(scene, {new DefIntParam("trace_depth", 2), new DefIntParam("use_gi", 0)}, -1.0f, 5);
  ASSERT_EQ(row.size(), size_t(meshrender::LitPlaneScene::width));
  for (int x : {0, 50, 100, 150, 200}) EXPECT_EQ(row[size_t(x)], 0.0f) << x;
}

} // namespace
