// A real engine run in its own window on the test's Xvfb: the RTEngine
// plug-in renders the lit plane with separate_window on, the window it opens
// gets a close request from the X server as a window manager's close button
// sends it, and the run ends cancelled and takes the window down.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "lumo/lumo_vfb.h"
#include "tests/plugins/rtengine/RTEngine/engine_in_scene.h"
#include "tests/plugins/rtengine/RTEngine/wx_display_session.h"
#include "tests/plugins/rtengine/RTEngine/x_client.h"
#include "tests/support/lit_plane_scene.h"
#include "utils/threads/thread_manager.h"

namespace {

using namespace LUtils;
using namespace wxdisplay;

// Render threads poll it; the window's close request sets it.
class ClosingProgress : public render_fixtures::RecordingProgress {
public:
  int CheckForAbort() override {
    ++polls;
    return abortValue.load();
  }
  int GetAbort() override { return abortValue.load(); }
  int SetAbort(int value) override {
    abortValue = value;
    return 0;
  }
  bool saw(const std::string &text) { return !find(text, true).empty(); }
  // The first message that is the text (whole) or holds it; empty if none.
  std::string find(const std::string &text, bool whole) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const Message &m : messages)
      if (whole ? m.text == text : m.text.find(text) != std::string::npos) return m.text;
    return {};
  }
  std::atomic<int> abortValue{0};
  std::atomic<int> polls{0};
};

TEST(WxDisplay, ClosingTheWindowCancelsARealRun) {
  WxDisplaySession &session = WxDisplaySession::shared();
  ASSERT_TRUE(session.ready()) << "Xvfb did not start";
  CoreGuiHandler coreHandler;
  ASSERT_EQ(lumoGetGUIHandler(), &QtGuiHandler::instance());

  meshrender::LitPlaneScene scene;
  Plugin *engine = rtengine_test::newEngineIn(scene, 1);
  ASSERT_NE(engine, nullptr);
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *out = vfb->newRegionDoneCallback(1);
  ClosingProgress progress;
  ThreadManager *threads = newThreadManager();
  scene.s.sdata->imageOutput = out;
  scene.s.sdata->frameBuffer = vfb;
  scene.s.sdata->progress = &progress;
  scene.s.sdata->threadCount = 2;
  scene.s.sdata->threadManager = threads;
  scene.s.fdata.img_width = meshrender::LitPlaneScene::width;
  scene.s.fdata.img_height = 1;
  ASSERT_EQ(scene.s.begin(), 1);

  // The run blocks its thread; this one serves the window's events.
  std::atomic<bool> ended{false};
  std::thread run([&] {
    LumoImageData image;
    scene.s.renderer.renderImage(&image);
    ended = true;
  });
  // The run says at once when it goes on without its window.
  std::string info, noWindow;
  const bool shown = serveUntil([&] {
    info = runTool("xwininfo -name RTWindow");
    noWindow = progress.find("cannot open the engine's window", false);
    return info.find("IsViewable") != std::string::npos || !noWindow.empty();
  });
  EXPECT_TRUE(shown && noWindow.empty()) << info << noWindow;
  // The image's frame, at least as wide as the status line's two lines and
  // high enough for them above the image under a window manager's frame.
  EXPECT_EQ(fieldOf(info, "Width: "), std::max(meshrender::LitPlaneScene::width + 30, 380));
  EXPECT_EQ(fieldOf(info, "Height: "), 1 + 120);
  // Closed while rendering: the render threads have polled for the abort.
  const bool running = serveUntil([&] { return progress.saw("Running RTEngine\n") && progress.polls > 0; });
  EXPECT_TRUE(running);
  const size_t idAt = info.find("Window id: ");
  const unsigned long id = idAt == std::string::npos ? 0 : std::strtoul(info.c_str() + idAt + 11, nullptr, 16);
  const bool asked = shown && noWindow.empty() && running && id != 0 && sendDeleteWindow(id);
  const bool closed = asked && serveUntil([&] { return ended.load(); });
  EXPECT_TRUE(closed) << (asked ? "the close request did not end the run" : "no close request could be sent");
  // A stuck run still ends, so that the test does not hang.
  if (!closed) progress.abortValue = 1;
  while (!ended) serveUntil([&] { return ended.load(); }, 1);
  run.join();
  scene.s.end();

  EXPECT_EQ(progress.abortValue, 1);
  EXPECT_TRUE(progress.saw("Closing RTEngine (cancelled)\n"));
  // The run took its window down (the X server hears of it once the loop
  // has flushed GTK's requests).
  EXPECT_TRUE(serveUntil([] { return runTool("xwininfo -name RTWindow").find("IsViewable") == std::string::npos; }));
  vfb->deleteRegionDoneCallback(out);
  deleteDefaultLumoVFB(vfb);
  deleteThreadManager(threads);
}

} // namespace
