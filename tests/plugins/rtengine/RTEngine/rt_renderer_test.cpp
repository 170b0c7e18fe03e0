// The engine's image run on the core's renderer, with lumo_RTEngine loaded by
// the plug-in manager: the process camera taken from the frame (and the
// units' up direction), the hub registered on a client and not on a slave,
// the run's messages, a separate window without a GUI handler (the run goes
// on into the frame buffer) and a run that cannot be (the frame fails).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontend/renderer/sequence_data.h"
#include "lumo/lumo_init.h"
#include "lumo/plugin_host.h"
#include "lumo/plugin_renderer.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/rt_engine_interface.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "tests/support/build_paths.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/render_fixtures.h"
#include "utils/params/def_params.h"
#include "utils/pluginmanager/default_plugin_manager.h"
#include "utils/threads/thread_manager.h"

using namespace LUtils;

namespace {

// Aborts the run at the thread manager's first abort poll, after running a
// probe there (on the run's own thread).
class AbortingRunProgress : public render_fixtures::RecordingProgress {
public:
  int CheckForAbort() override {
    if (!polled) {
      polled = true;
      if (probe) probe();
      abortNow = true;
    }
    return abortNow ? 1 : 0;
  }
  std::vector<std::string> texts(int level) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    for (const Message &m : messages)
      if (m.level == level) out.push_back(m.text);
    return out;
  }
  std::function<void()> probe;
  bool polled = false;
};

struct RunOutcome {
  std::vector<unsigned char> order;
  int taskId = 0;
  bool hubRegistered = false;
  // What renderImage answered, and whether the core failed the render.
  int rendered = -1;
  bool failed = false;
  std::vector<std::string> info, warnings, errors;
};

// Camera axes: x (0, 1, 0), y (0, 0, 1), z (1, 0, 0), at (10, 20, 30).
Transform frameCamera() {
  Transform t(1);
  t.m = Matrix(Vector(0, 1, 0), Vector(0, 0, 1), Vector(1, 0, 0));
  t.offs = Vector(10, 20, 30);
  return t;
}

class ImageRunTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(lumoInit(1, nullptr), 1);
    manager = newDefaultPluginManager();
    ASSERT_NE(manager->loadLibrary((LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_RTEngine.so").c_str(), &host, nullptr),
              nullptr);
    threads = newThreadManager();
  }
  void TearDown() override {
    manager->deleteAll();
    manager->unloadAll(&host);
    deleteDefaultPluginManager(manager);
    deleteThreadManager(threads);
    lumoDone();
  }

  // One sequence of one frame with an RTEngine plug-in, aborted at the run's
  // first poll; on a client the probe asks the core for a work order then.
  // withThreads false gives the sequence no thread manager.
  RunOutcome run(LumoSequenceData &sd, int slave, int separateWindow, bool withThreads = true) {
    RunOutcome out;
    LumoPluginRenderer core;
    core.init(manager);
    Plugin *engine = manager->newPlugin("RTEngine", &host, 0);
    EXPECT_NE(engine, nullptr);
    DefIntParam window("separate_window", separateWindow);
    static_cast<LumoPluginInterface *>(engine->newInterface(EXT_LUMO_PLUGIN))->setParameter(&window);
    AbortingRunProgress progress;
    sd.progress = &progress;
    sd.threadManager = withThreads ? threads : nullptr;
    sd.threadCount = 2;
    sd.slaveMarker = slave;
    LumoFrameData fd;
    fd.camToWorld = frameCamera();
    fd.focal_dist = 50.0f;
    fd.img_width = 16;
    fd.img_height = 8;
    EXPECT_EQ(core.beginSequence(&sd), 1);
    auto *renderer = static_cast<RTRenderer *>(sd.globalLightManager);
    out.taskId = renderer->data->taskId;
    out.hubRegistered = core.distributedTask(out.taskId) == renderer->data.get();
    progress.probe = [&] {
      if (slave) return;
      const unsigned char local[kRequesterBytes] = {0};
      void *buffer = nullptr;
      int size = 0;
      if (core.getRenderData(local, out.taskId, 0, 0, 0, &buffer, &size) == kRenderDataReady)
        out.order.assign(static_cast<unsigned char *>(buffer), static_cast<unsigned char *>(buffer) + size);
      std::free(buffer);
    };
    EXPECT_EQ(core.beginFrame(&fd), 1);
    LumoImageData image;
    out.rendered = core.renderImage(&image);
    core.endFrame();
    out.failed = core.hasFailed();
    core.endSequence();
    out.info = progress.texts(MSG_INFO);
    out.warnings = progress.texts(MSG_WARNING);
    out.errors = progress.texts(MSG_ERROR);
    manager->deletePlugin(engine);
    return out;
  }

  LumoPluginHost host;
  PluginManager *manager = nullptr;
  ThreadManager *threads = nullptr;
};

TEST_F(ImageRunTest, ClientTakesTheFrameCameraAndRegistersItsHub) {
  LumoSequenceData sd;
  const RunOutcome r = run(sd, 0, 0);
  EXPECT_GE(r.taskId, 1);
  EXPECT_TRUE(r.hubRegistered);
  ASSERT_EQ(r.order.size(), size_t(WorkOrder::kBytes));
  const WorkOrder w = WorkOrder::read(r.order.data());
  EXPECT_EQ(w.eye, Vector(10, 20, 30));
  EXPECT_EQ(w.target, Vector(-40, 20, 30));
  EXPECT_EQ(w.up, Vector(0, 0, 1));
  EXPECT_EQ(w.sampleCount, 8192);
  EXPECT_EQ(r.info, (std::vector<std::string>{"Running RTEngine\n", "Closing RTEngine (cancelled)\n"}));
  EXPECT_TRUE(r.warnings.empty());
}

TEST_F(ImageRunTest, TheUnitsUpDirectionReplacesTheCamerasUp) {
  TmkLumoCore::SequenceData sd(nullptr);
  static_cast<SequenceDataUnitsInfo &>(sd).upDirection = Vector(0.6f, 0.8f, 0.0f);
  const RunOutcome r = run(sd, 0, 0);
  ASSERT_EQ(r.order.size(), size_t(WorkOrder::kBytes));
  const WorkOrder w = WorkOrder::read(r.order.data());
  EXPECT_EQ(w.up, Vector(0.6f, 0.8f, 0.0f));
  EXPECT_EQ(w.eye, Vector(10, 20, 30));
}

TEST_F(ImageRunTest, SlaveRegistersNoTaskAndRunsWithoutAWindow) {
  LumoSequenceData sd;
  const RunOutcome r = run(sd, 1, 1);
  EXPECT_GE(r.taskId, 1);
  EXPECT_FALSE(r.hubRegistered);
  EXPECT_EQ(r.info, (std::vector<std::string>{"Running RTEngine\n", "Closing RTEngine (cancelled)\n"}));
}

TEST_F(ImageRunTest, SeparateWindowWithoutAGuiHandlerRunsIntoTheFrameBufferAndSaysSo) {
  LumoSequenceData sd;
  const RunOutcome r = run(sd, 0, 1);
  // The run handed out a work order: it ran.
  EXPECT_EQ(r.order.size(), size_t(WorkOrder::kBytes));
  EXPECT_EQ(r.info, (std::vector<std::string>{"Running RTEngine\n", "Closing RTEngine (cancelled)\n"}));
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "RTEngine, parameter separate_window: no window system for the engine's window; the "
                            "engine renders into the frame buffer, as with separate_window off\n"}));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_FALSE(r.failed);
}

TEST_F(ImageRunTest, AnEngineThatCannotRunFailsTheFrameWithTheReason) {
  LumoSequenceData sd;
  const RunOutcome r = run(sd, 0, 0, false);
  EXPECT_TRUE(r.info.empty());
  EXPECT_EQ(r.rendered, 0);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.errors, (std::vector<std::string>{"image: RTEngine: no thread manager for the engine's render threads; "
                                                "the engine cannot run"}));
}

// A run whose work requests fail (a core that has no render data) ends by
// itself: it fails its image. Its missing window is told once a render.
TEST(RTRendererRunFailure, ARunThatEndsBeforeItsStopFailsAndItsMissingWindowIsToldOnceARender) {
  RTRenderer renderer;
  LumoTest::FakeRenderer core(2);
  ThreadManager *threads = newThreadManager();
  render_fixtures::RecordingProgress progress;
  std::vector<std::string> failures;
  auto image = [&] {
    renderer.runRTEngine(threads, &renderer.data->imageBuffer, nullptr, &progress, 16, 8, &core);
    const char *why = renderer.imageFailure(&core);
    failures.push_back(why ? why : "");
    EXPECT_EQ(renderer.imageStandsWhenStopped(&core), 0);
  };
  renderer.renderBegin(&core);
  image();
  image();
  renderer.renderBegin(&core);
  image();
  deleteThreadManager(threads);
  const std::string ended = "RTEngine: the engine's run ended before it was stopped (a work request failed)";
  EXPECT_EQ(failures, (std::vector<std::string>{ended, ended, ended}));
  std::vector<std::string> warnings;
  for (const auto &m : progress.messages)
    if (m.level == MSG_WARNING) warnings.push_back(m.text);
  EXPECT_EQ(warnings.size(), 2u);
}

class CountingEngineCallback : public RTEngineCallback {
public:
  void call() override { ++calls; }
  int calls = 0;
};

TEST(RTRendererRunControl, StartStopRestartAndTraceDepth) {
  RTRenderer renderer;
  LumoTest::FakeRenderer core;
  CountingEngineCallback callback;
  renderer.startRun();
  EXPECT_EQ(renderer.data->active.load(), 1);
  renderer.stopRun();
  EXPECT_EQ(renderer.data->active.load(), 0);
  renderer.callback.store(&callback);
  renderer.startRun();
  EXPECT_EQ(callback.calls, 1);
  EXPECT_EQ(renderer.data->imageBuffer.restartRequested.load(), 0);
  renderer.restartImage();
  EXPECT_EQ(renderer.data->imageBuffer.restartRequested.load(), 1);
  // Before the hub knows the core renderer only the setting changes.
  renderer.setTraceDepth(7);
  EXPECT_EQ(renderer.traceDepth, 7);
  renderer.data->coreRenderer.store(&core);
  renderer.setTraceDepth(9);
  EXPECT_EQ(renderer.traceDepth, 9);
  EXPECT_EQ(core.sd.params.options.mtl_maxDepth, 9);
}

} // namespace
