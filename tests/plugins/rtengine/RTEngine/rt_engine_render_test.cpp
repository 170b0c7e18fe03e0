// The engine end to end: a plane under a point light rendered by the engine
// into the frame buffer on two threads agrees with the core's own render of
// the same scene, which follows the analytic fall-off; furnaces of albedo
// 0.5 under a white background show the albedo, a sphere's until every pixel
// holds 256 samples.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <functional>
#include <string>
#include <vector>

#include "lumo/command_queue.h"
#include "lumo/interface_ids.h"
#include "lumo/lumo_vfb.h"
#include "lumo/transport.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/rt_engine.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "tests/core/transport/loopback_fixtures.h"
#include "tests/plugins/rtengine/RTEngine/engine_in_scene.h"
#include "tests/support/lit_plane_scene.h"
#include "utils/threads/thread_manager.h"

using namespace LUtils;

namespace {

// Aborts the run at the first abort poll at which `enough` holds; polled
// on the thread that waits for the render threads.
class AbortWhen : public render_fixtures::RecordingProgress {
public:
  explicit AbortWhen(std::function<bool()> enough) : enough(std::move(enough)) {}
  int CheckForAbort() override {
    if (!done) done = enough();
    return done ? 1 : 0;
  }
  int GetAbort() override { return done ? 1 : 0; }
  std::function<bool()> enough;
  bool done = false;
};

// The lit-plane runs end once the pixel under the light shows, or after a
// bounded number of polls.
constexpr int kMaxPolls = 100;

// How many samples the thinnest pixel of a run shows; the engine is the
// sequence's light manager from the sequence hook on.
int shownBy(meshrender::LitPlaneScene &scene) {
  auto *engine = static_cast<RTRenderer *>(scene.s.sdata->globalLightManager);
  return engine ? engine->data->imageBuffer.pixelSamplesShown() : 0;
}

// A pinhole at the origin; direction (x, y) is the ray through image
// point (x, y).
class PinholeCamera : public LumoCamera {
public:
  virtual Vector direction(double x, double y) const = 0;
  int getScreenRay(double x, double y, double, float, float, CameraRay &ray, double &mn, double &mx,
                   Vector *differentials, Color &) override {
    ray.origin = Vector(0.0f, 0.0f, 0.0f);
    ray.direction = direction(x, y);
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

// The scene's pinhole looking down -z, as the core's own camera sees the
// row: tan(fov / 2) = width / (depth x step).
class RowCamera : public PinholeCamera {
public:
  Vector direction(double x, double y) const override {
    const double w = meshrender::LitPlaneScene::width;
    const double t = w / (meshrender::LitPlaneScene::depth * meshrender::LitPlaneScene::step);
    return Vector(float((x - w / 2.0) * 2.0 * t / w), float((0.5 - y) * 2.0 * t / w), -1.0f);
  }
};

// One engine run of scene into a width x height frame buffer with the
// given camera, threads and abort poll; prepare (when given) sees the
// engine before the sequence begins. The red channel of every pixel, row
// by row.
std::vector<float> runEngine(meshrender::LitPlaneScene &scene, const std::vector<LumoPluginParameter *> &settings,
                             LumoCamera &camera, int width, int height, int threads,
                             const std::function<bool(LumoVFB *)> &enough,
                             const std::function<void(Plugin *)> &prepare = nullptr) {
  std::vector<float> image;
  Plugin *engine = rtengine_test::newEngineIn(scene, 0);
  EXPECT_NE(engine, nullptr);
  if (!engine) return image;
  for (LumoPluginParameter *p : settings) scene.set(engine, p);
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *out = vfb->newRegionDoneCallback(1);
  AbortWhen progress([&] { return enough(vfb); });
  scene.s.sdata->imageOutput = out;
  scene.s.sdata->frameBuffer = vfb;
  scene.s.sdata->progress = &progress;
  scene.s.sdata->threadCount = threads;
  ThreadManager *manager = newThreadManager();
  scene.s.sdata->threadManager = manager;
  scene.s.fdata.img_width = width;
  scene.s.fdata.img_height = height;
  if (prepare) prepare(engine);
  if (scene.s.begin() == 1) {
    scene.s.sdata->camera = &camera;
    LumoImageData result;
    scene.s.renderer.renderImage(&result);
    scene.s.end();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        Color c(0.0f);
        EXPECT_TRUE(vfb->getPixel(126, x, y, c));
        image.push_back(c.r);
      }
  }
  vfb->deleteRegionDoneCallback(out);
  deleteDefaultLumoVFB(vfb);
  deleteThreadManager(manager);
  return image;
}

// Renders scene's row with the engine on two threads into a frame buffer
// until the pixel under the camera shows more than threshold and every pixel
// holds at least minSamples samples; the red channel of every pixel.
std::vector<float> renderWithEngine(meshrender::LitPlaneScene &scene, const std::vector<LumoPluginParameter *> &settings,
                                    float threshold = 0.01f, int minSamples = 0) {
  RowCamera camera;
  int polls = 0, shown = 0;
  std::vector<float> row =
      runEngine(scene, settings, camera, meshrender::LitPlaneScene::width, 1, 2, [&](LumoVFB *vfb) {
        Color c(0.0f);
        ++polls;
        shown = shownBy(scene);
        return polls > kMaxPolls || (shown >= minSamples &&
                                     vfb->getPixel(126, meshrender::LitPlaneScene::width / 2, 0, c) && c.r > threshold);
      });
  EXPECT_LE(polls, kMaxPolls);
  EXPECT_GE(shown, minSamples);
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

// The furnace runs end once every pixel holds this many samples: most of
// them full passes traced in packets the pool hands out again (64 rays a
// packet, 200 pixels).
constexpr int kFurnaceSamples = 256;

// A furnace: no light, a white background and a plane of albedo 0.5. A
// camera ray's diffuse bounce sees only the background, so every pixel shows
// the albedo, in the preview passes and in the full passes over pooled
// packets alike.
TEST(RTEngineRender, AFurnacePlaneShowsItsAlbedo) {
  meshrender::LitPlaneScene scene;
  makeFurnace(scene);
  const std::vector<float> row = renderWithEngine(scene, {new DefIntParam("trace_depth", 2)}, 0.45f, kFurnaceSamples);
  ASSERT_EQ(row.size(), size_t(meshrender::LitPlaneScene::width));
  for (int x : {0, 50, 100, 150, 200}) EXPECT_NEAR(row[size_t(x)], 0.5f, 0.015f) << x;
}

// Without GI the furnace has nothing to show: the plane stays black.
TEST(RTEngineRender, AFurnaceWithoutGIIsBlack) {
  meshrender::LitPlaneScene scene;
  makeFurnace(scene);
  const std::vector<float> row =
      renderWithEngine(scene, {new DefIntParam("trace_depth", 2), new DefIntParam("use_gi", 0)}, -1.0f, kFurnaceSamples);
  ASSERT_EQ(row.size(), size_t(meshrender::LitPlaneScene::width));
  for (int x : {0, 50, 100, 150, 200}) EXPECT_EQ(row[size_t(x)], 0.0f) << x;
}

} // namespace
namespace {

// A pinhole looking down -z over a square image of `side`
// pixels, `step` apart on the plane at unit distance.
class SquareCamera : public PinholeCamera {
public:
  SquareCamera(int side, double step) : side(side), step(step) {}
  Vector direction(double x, double y) const override {
    return Vector(float((x - side / 2.0) * step), float((side / 2.0 - y) * step), -1.0f);
  }
  int side;
  double step;
};

// A unit sphere of `rings` x `segments` flat facets, each wound to face out.
void tessellatedSphere(int rings, int segments, std::vector<Vector> &verts, std::vector<int> &faces) {
  const double pi = 3.14159265358979323846;
  verts = {Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, -1.0f, 0.0f)};
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const double t = pi * i / rings, p = 2.0 * pi * j / segments;
      verts.push_back(Vector(float(std::sin(t) * std::cos(p)), float(std::cos(t)), float(std::sin(t) * std::sin(p))));
    }
  auto at = [&](int ring, int j) {
    if (ring == 0) return 0;
    if (ring == rings) return 1;
    return 2 + (ring - 1) * segments + (j % segments);
  };
  auto add = [&](int a, int b, int c) {
    const Vector n = crossf(verts[size_t(b)] - verts[size_t(a)], verts[size_t(c)] - verts[size_t(a)]);
    if (dotf(n, verts[size_t(a)] + verts[size_t(b)] + verts[size_t(c)]) < 0.0f) std::swap(b, c);
    faces.insert(faces.end(), {a, b, c});
  };
  faces.clear();
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      if (i > 0) add(at(i, j), at(i, j + 1), at(i + 1, j));
      if (i + 1 < rings) add(at(i, j + 1), at(i + 1, j + 1), at(i + 1, j));
    }
}

constexpr int kSide = 24;
constexpr double kStep = 0.03;
constexpr int kSamplesPerPixel = 256;

// The furnace on a tessellated sphere 4 units ahead (32 x 16 flat facets;
// none lies more than 0.02 inside the unit sphere): no light, albedo 0.5, a
// white background and trace depth 2, on `threads` render threads, until
// every pixel shows at least 256 samples. The red channel per pixel and
// the count reached.
std::vector<float> renderFurnaceSphere(int threads, int &reached) {
  meshrender::LitPlaneScene scene;
  makeFurnace(scene);
  std::vector<Vector> verts;
  std::vector<int> faces;
  tessellatedSphere(16, 32, verts, faces);
  scene.nodes[0]->geometry = scene.s.addMesh(verts, faces);
  scene.nodes[0]->transforms = {Transform(Matrix(1), Vector(0.0f, 0.0f, -meshrender::LitPlaneScene::depth))};
  SquareCamera camera(kSide, kStep);
  reached = 0;
  return runEngine(scene, {new DefIntParam("trace_depth", 2)}, camera, kSide, kSide, threads, [&](LumoVFB *) {
    reached = shownBy(scene);
    return reached >= kSamplesPerPixel;
  });
}

// Every camera ray into the silhouette hits a facet of albedo 0.5 whose
// diffuse bounce leaves the convex sphere for the white background: 0.5 in
// every sample. Pixels whose centre ray passes within 0.85 of the centre
// lie wholly inside (a pixel spans 0.12 there), those beyond 1.15 wholly
// outside; the background is the frame's colour exactly.
class FurnaceSphere : public ::testing::TestWithParam<int> {};

TEST_P(FurnaceSphere, ShowsItsAlbedoInsideAndTheBackgroundOutside) {
  int reached = 0;
  const std::vector<float> image = renderFurnaceSphere(GetParam(), reached);
  ASSERT_EQ(image.size(), size_t(kSide * kSide));
  EXPECT_GE(reached, kSamplesPerPixel);
  SquareCamera camera(kSide, kStep);
  const Vector centre(0.0f, 0.0f, -meshrender::LitPlaneScene::depth);
  int inside = 0, outside = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float miss = length(crossf(centre, normalize(camera.direction(x + 0.5, y + 0.5))));
      const float v = image[size_t(y * kSide + x)];
      if (miss < 0.85f) {
        ++inside;
        EXPECT_NEAR(v, 0.5f, 0.5f * 0.03f) << x << ", " << y;
      } else if (miss > 1.15f) {
        ++outside;
        EXPECT_NEAR(v, 1.0f, 1e-3f) << x << ", " << y;
      }
    }
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 100);
}

INSTANTIATE_TEST_SUITE_P(RTEngineRender, FurnaceSphere, ::testing::Values(1, 8));

} // namespace
namespace {

using loopback_fixtures::ServerScope;

// The slave's hooks of the loopback render: the scene is the slave's own,
// and each frame gets the row camera (the sequence begins without one).
class EngineSlaveHooks : public dr_hooks::SlaveHooks {
public:
  EngineSlaveHooks(LumoSequenceData *s, LumoFrameData *f, LumoCamera *c) : SlaveHooks(s, f), camera(c) {}
  LumoFrameData *getFrameData(int *frame, int client) override {
    if (sd) sd->camera = camera;
    return SlaveHooks::getFrameData(frame, client);
  }
  LumoCamera *camera;
};

// The engine plug-in's image buffer keeps its shared objects under names of
// its own: the tests that run beside this one on the machine share nothing
// with it, and neither do the client and the slave here (on one machine
// they would share their samples in place; apart, the slave's samples come
// back as bundles).
void ownSharedNames(Plugin *engine, const char *role) {
  auto *rt = static_cast<RTEngine *>(engine);
  rt->getRenderer().data->imageBuffer.store.setNameSuffix(".loopback." + std::to_string(unsigned(getpid())) + "." +
                                                           role);
}

constexpr int kLoopbackSamples = 16;

// A client in distributed mode renders nothing itself: its image is the
// slave's samples, handed out as work orders over loopback and sent back as
// bundles. It matches the image the engine renders alone: both take their
// samples at the same jittered positions of the row, and under the point
// light a pixel's radiance varies by under 1.5 % across it (the cos^3
// fall-off is steepest 1 unit aside), so two averages of at least 16 of
// them differ by well under 2 %. The bundles the slave sent decode with
// Python's struct to pixels of the image.
TEST(RTEngineRender, AClientAndOneSlaveOnLoopbackGiveTheEnginesImage) {
  std::vector<float> alone;
  {
    meshrender::LitPlaneScene scene;
    RowCamera camera;
    alone = runEngine(scene, {}, camera, meshrender::LitPlaneScene::width, 1, 2,
                      [&](LumoVFB *) { return shownBy(scene) >= kLoopbackSamples; });
  }
  ASSERT_EQ(alone.size(), size_t(meshrender::LitPlaneScene::width));

  meshrender::LitPlaneScene slave;
  Plugin *slaveEngine = rtengine_test::newEngineIn(slave, 0);
  ASSERT_NE(slaveEngine, nullptr);
  ownSharedNames(slaveEngine, "slave");
  LumoVFB *slaveVfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *slaveOut = slaveVfb->newRegionDoneCallback(1);
  ThreadManager *slaveThreads = newThreadManager();
  slave.s.sdata->imageOutput = slaveOut;
  slave.s.sdata->frameBuffer = slaveVfb;
  slave.s.sdata->threadManager = slaveThreads;
  slave.s.sdata->threadCount = 2;
  slave.s.fdata.img_width = meshrender::LitPlaneScene::width;
  slave.s.fdata.img_height = 1;
  std::mutex bundleLock;
  std::vector<unsigned char> bundles;
  slave.s.renderer.onRenderData = [&](const void *items, int bytes) {
    std::lock_guard<std::mutex> guard(bundleLock);
    if (items && bytes > 0)
      bundles.insert(bundles.end(), static_cast<const unsigned char *>(items),
                     static_cast<const unsigned char *>(items) + bytes);
  };
  RowCamera slaveCamera;
  EngineSlaveHooks hooks(slave.s.sdata, &slave.s.fdata, &slaveCamera);

  std::vector<float> viaSlave;
  int shown = 0;
  {
    ServerScope server(&slave.s.renderer, &hooks, loopback_fixtures::loopbackSettings());
    ASSERT_GT(server.port, 0);
    meshrender::LitPlaneScene client;
    dr_hooks::ClientHooks clientHooks("scene", nullptr, nullptr);
    RowCamera camera;
    bool started = false;
    viaSlave = runEngine(
        client, {}, camera, meshrender::LitPlaneScene::width, 1, 2,
        [&](LumoVFB *) {
          shown = shownBy(client);
          return shown >= kLoopbackSamples;
        },
        [&](Plugin *engine) {
          ownSharedNames(engine, "client");
          static_cast<RTEngineInterface *>(engine->newInterface(EXT_RTENGINE))->setDistributedMode(1);
          client.s.sdata->distributedRenderer = &clientHooks;
          started = loopback_fixtures::startClient(clientHooks, server.port, client.s.progress, &client.s.renderer);
        });
    EXPECT_TRUE(started);
    EXPECT_EQ(waitClientJobs(20000), 1);
    EXPECT_FALSE(doneClient().error());
    // The run ends with an abort, which gives the slave still at work up at
    // once: the loss of its connection is all the client may report.
    for (const auto &m : client.s.progress.messages)
      if (m.level == MSG_WARNING) {
        EXPECT_TRUE(m.text.find("connection closed") != std::string::npos ||
                    m.text.find("receive failed") != std::string::npos)
            << m.text;
      }
  }
  EXPECT_GE(shown, kLoopbackSamples);
  ASSERT_EQ(viaSlave.size(), alone.size());
  for (int x : {0, 50, 100, 150, 200})
    EXPECT_NEAR(viaSlave[size_t(x)], alone[size_t(x)], 0.02f * alone[size_t(x)]) << x;

  std::vector<unsigned char> sent;
  {
    std::lock_guard<std::mutex> guard(bundleLock);
    sent = bundles;
  }
  ASSERT_FALSE(sent.empty());
  char folder[] = "/tmp/rt_bundles_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/bundles.bin";
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(sent.data()), std::streamsize(sent.size()));
  const std::string cmd = "python3 " + LumoTest::inBuild(BUNDLE_CHECK) + " " + file + " " +
                          std::to_string(meshrender::LitPlaneScene::width) + " 1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::remove(file.c_str());
  rmdir(folder);

  slaveVfb->deleteRegionDoneCallback(slaveOut);
  deleteDefaultLumoVFB(slaveVfb);
  deleteThreadManager(slaveThreads);
}

} // namespace
namespace {

// Where a run with a full reload stands, read on the thread that polls.
struct ReloadProgress {
  int applied = 0;  // the change index the engine has reached
  int restarts = 0; // image restarts since the run began
  int shown = 0;    // samples of the thinnest pixel
};

ReloadProgress reloadProgress(meshrender::LitPlaneScene &scene) {
  ReloadProgress p;
  auto *engine = static_cast<RTRenderer *>(scene.s.sdata->globalLightManager);
  if (!engine) return p;
  p.applied = engine->data->dataIndex.load();
  RTImageBuffer &image = engine->data->imageBuffer;
  {
    SectionGuard<SpinCriticalSection> guard(image.lock);
    p.restarts = image.restartCount;
  }
  p.shown = image.pixelSamplesShown();
  return p;
}

// A full reload arrives while two render threads draw the lit plane: the
// threads meet at the barrier, one ends the core's frame and sequence and
// begins them again (the engine's ray server rebuilds its tree, the hub is
// registered anew), the image restarts, and the threads draw the same plane
// under the same light again from the rebuilt scene.
TEST(RTEngineRender, AFullReloadUnderRunningRenderThreadsDrawsTheSceneAgain) {
  std::vector<float> coreRow;
  {
    meshrender::LitPlaneScene core;
    coreRow = core.render();
  }
  ASSERT_EQ(coreRow.size(), size_t(meshrender::LitPlaneScene::width));
  meshrender::LitPlaneScene scene;
  auto *access = static_cast<CommandQueueAccess *>(scene.s.renderer.newInterface(EXT_COMMAND_QUEUE));
  ASSERT_NE(access, nullptr);
  CommandQueue *queue = access->getCommandQueue();
  ASSERT_NE(queue, nullptr);
  RowCamera camera;
  uint32_t reloadIndex = 0;
  bool sent = false;
  ReloadProgress last;
  testing::internal::CaptureStdout();
  const std::vector<float> row =
      runEngine(scene, {}, camera, meshrender::LitPlaneScene::width, 1, 2, [&](LumoVFB *) {
        last = reloadProgress(scene);
        if (!sent) {
          if (last.shown < 4) return false;
          queue->add(kChangeFullReloadBegin, 0, 0, nullptr, 0);
          queue->add(kChangeFullReloadEnd, 0, 0, nullptr, 0);
          queue->add(kChangeEndOfBatch, 0, 0, nullptr, 0);
          reloadIndex = queue->count();
          sent = true;
          return false;
        }
        // Restarted after the reload was applied, and drawn again.
        return last.applied == int(reloadIndex) && last.restarts >= 1 && last.shown >= 4;
      });
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(sent);
  EXPECT_EQ(last.applied, int(reloadIndex));
  EXPECT_GE(last.restarts, 1);
  EXPECT_NE(out.find("Total number of plugins is "), std::string::npos) << out;
  ASSERT_EQ(row.size(), coreRow.size());
  for (int x : {50, 100, 150}) EXPECT_NEAR(row[size_t(x)], coreRow[size_t(x)], 0.05f * coreRow[size_t(x)]) << x;
}

} // namespace
