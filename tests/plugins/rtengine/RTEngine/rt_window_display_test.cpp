// The preview window on a real X server (see wx_display_session.h): the wx
// window that Qt's event loop serves, measured by xwininfo and typed at by
// xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/rt_engine_state.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "plugins/rtengine/RTEngine/rt_window.h"
#include "plugins/rtengine/genwnd_wx/paint_struct_wx.h"
#include "plugins/rtengine/genwnd_wx/wx_exec.h"
#include "plugins/rtengine/genwnd_wx/wx_tables.h"
#include "plugins/rtengine/genwnd_wx/wx_wnd_ops.h"
#include "tests/plugins/rtengine/RTEngine/wx_display_session.h"
#include "tests/plugins/rtengine/RTEngine/x_client.h"
#include "tests/support/recording_progress.h"
#include "utils/threads/thread_manager.h"

namespace {

using namespace LUtils;
using namespace wxdisplay;

class AbortRecordingProgress : public RecordingProgress {
public:
  int SetAbort(int value) override {
    abortValue = value;
    return 0;
  }
  int abortValue = 0;
};

void noPause(int) {}

// The display outlives its clients: what one made is there for the next
// although it was the server's only client, as it is not on a server that
// resets when its last client leaves (and drops a connection being set up
// then, as the engine's own may be while the tests' X tools come and go).
TEST(WxDisplay, TheServerKeepsWhatItsLastClientMade) {
  WxDisplaySession &session = WxDisplaySession::shared();
  ASSERT_TRUE(session.ready()) << "Xvfb did not start";
  // Each connection is the process's only one: nothing here starts wx.
  for (const char *name : {"LUMO_TEST_MARK_A", "LUMO_TEST_MARK_B", "LUMO_TEST_MARK_C"}) {
    ASSERT_FALSE(serverHasAtom(name, false)) << name;
    ASSERT_TRUE(serverHasAtom(name, true)) << name;
    EXPECT_TRUE(serverHasAtom(name, false)) << name << " went with the client that made it";
  }
}

TEST(WxDisplay, PreviewWindowOnXvfb) {
  WxDisplaySession &session = WxDisplaySession::shared();
  ASSERT_TRUE(session.ready()) << "Xvfb did not start";
  QtGuiHandler &handler = QtGuiHandler::instance();

  const RTCamera saved = RTEngineState::instance().camera();
  RTEngineState::instance().setCamera(RTCamera{Vector(0, -10, 0), Vector(0, 0, 0), Vector(0, 0, 1)});
  RTEngineState::instance().setMoveSpeed(1.0f);
  AbortRecordingProgress progress;
  RTRenderer renderer;
  RTImageBuffer &image = renderer.data->imageBuffer;
  image.width = 40;
  image.height = 20;
  image.rgbImage.assign(size_t(40 * 20 * 3), 0);
  for (size_t i = 0; i < image.rgbImage.size(); i += 3) image.rgbImage[i] = 255;
  RTWindow window(&progress, &renderer);
  window.pause = &noPause;
  window.imageBuffer = &image;

  ASSERT_EQ(LumoWx::Create(&window, &handler, nullptr, "RTWindow", 0x1A05, 0, 0, -1, -1, 40 + 30, 20 + 80, -1, -1),
            0);
  EXPECT_EQ(window.kind, 0);
  EXPECT_EQ(LumoWx::Show(&window, 0), -1); // shows whatever the argument

  // Without a window manager the frame is exactly the size asked for.
  std::string info;
  ASSERT_TRUE(serveUntil([&] {
    info = runTool("xwininfo -name RTWindow");
    return info.find("IsViewable") != std::string::npos;
  })) << info;
  EXPECT_EQ(fieldOf(info, "Width: "), 70);
  EXPECT_EQ(fieldOf(info, "Height: "), 100);
  const size_t idAt = info.find("Window id: ");
  ASSERT_NE(idAt, std::string::npos);
  const std::string id = info.substr(idAt + 11, info.find(' ', idAt + 11) - idAt - 11);

  // A screenshot of the window as its paint left it: the red image in the
  // middle of the 70 x 100 client area, grey around it (the status line
  // sits in the top rows).
  const unsigned long windowId = std::strtoul(id.c_str(), nullptr, 16);
  const int x0 = (70 - 40) / 2, y0 = (100 - 20) / 2;
  const struct {
    int x, y;
    uint32_t colour;
  } shot[] = {{x0 + 20, y0 + 10, 0xFF0000}, {x0, y0, 0xFF0000},           {x0 + 39, y0 + 19, 0xFF0000},
              {x0 - 1, y0 + 10, 0x808080},  {x0 + 40, y0 + 10, 0x808080}, {x0 + 20, y0 - 1, 0x808080},
              {x0 + 20, y0 + 20, 0x808080}, {1, 98, 0x808080},            {68, 98, 0x808080}};
  std::vector<uint32_t> screen;
  int sw = 0, sh = 0;
  const auto painted = [&] {
    screen = grabWindow(windowId, &sw, &sh);
    if (sw != 70 || sh != 100) return false;
    for (const auto &p : shot)
      if (screen[size_t(p.y * sw + p.x)] != p.colour) return false;
    return true;
  };
  EXPECT_TRUE(serveUntil(painted));
  if (sw == 70 && sh == 100) {
    for (const auto &p : shot) EXPECT_EQ(screen[size_t(p.y * sw + p.x)], p.colour) << p.x << ", " << p.y;
  }

  // Keys typed on the X server. Without a window manager nobody gives the
  // window the X focus: the test sets it (XSetInputFocus), then types. Each
  // wait ends on a key with an effect, so the keys before it were seen too.
  ASSERT_NE(runTool("xdotool windowfocus --sync " + id + " && echo focused").find("focused"), std::string::npos);
  const auto type = [](const char *keys) { runTool(std::string("xdotool key --delay 5 ") + keys); };
  const auto eyeY = [] { return RTEngineState::instance().camera().eye.y; };
  type("w");
  // w moves the eye 60 x 0.01 of the unit view along the view.
  EXPECT_TRUE(serveUntil([&] { return eyeY() > -9.7f; }));
  EXPECT_NEAR(eyeY(), -9.4f, 1e-4f);
  type("f w");
  // f doubles the speed first.
  EXPECT_TRUE(serveUntil([&] { return eyeY() > -9.0f; }));
  EXPECT_NEAR(eyeY(), -8.2f, 1e-4f);
  RTEngineState::instance().setMoveSpeed(1.0f);
  // 9 seven times: 100 66 44 29 19 12 10 10; then 0 grows it by half.
  const uint32_t savedInterval = RTEngineState::instance().refreshInterval();
  RTEngineState::instance().setRefreshInterval(100);
  type("9 9 9 9 9 9 9 0");
  EXPECT_TRUE(serveUntil([] { return RTEngineState::instance().refreshInterval() == 15; }))
      << RTEngineState::instance().refreshInterval();
  RTEngineState::instance().setRefreshInterval(savedInterval);
  // A comma at depth 0 changes nothing; the full stop after it adds one.
  renderer.traceDepth = 0;
  type("comma period");
  EXPECT_TRUE(serveUntil([&] { return renderer.traceDepth != 0; }));
  EXPECT_EQ(renderer.traceDepth, 1);

  auto *frame = static_cast<wxFrame *>(window.nativeWindow);
  // The paint puts the image in the middle of grey bands.
  int32_t cw = 0, ch = 0;
  LumoWx::GetClientSize(&window, &cw, &ch);
  ASSERT_GT(cw, 40);
  ASSERT_GT(ch, 20);
  {
    auto *bitmap = new wxBitmap(cw, ch, 24);
    wxMemoryDC dc(*bitmap);
    std::vector<uint8_t> bits(size_t(cw) * size_t(ch) * 3, 7);
    {
      LumoWx::PaintStruct_wx surface(&dc, nullptr);
      window.OnPaint(&surface);
    }
    dc.SelectObject(wxNullBitmap);
    LumoWx::PaintStruct_wx reader(nullptr, bitmap);
    ASSERT_EQ(reader.GetBits(bits.data(), cw, ch), 1);
    const auto pixel = [&](int x, int y) {
      const uint8_t *p = &bits[(size_t(y) * size_t(cw) + size_t(x)) * 3];
      return (int32_t(p[0]) << 16) | (int32_t(p[1]) << 8) | p[2];
    };
    const int x0 = (cw - 40) / 2, y0 = (ch - 20) / 2;
    EXPECT_EQ(pixel(1, ch - 2), 0x808080);
    EXPECT_EQ(pixel(x0 - 1, y0 + 10), 0x808080);
    EXPECT_EQ(pixel(x0 + 41, y0 + 10), 0x808080);
    EXPECT_EQ(pixel(x0 + 20, y0 + 10), 0xFF0000);
  }

  // A close that may be refused asks the run to end and keeps the window.
  EXPECT_FALSE(frame->Close(false));
  EXPECT_EQ(progress.abortValue, 1);
  EXPECT_NE(window.kind, ZO_GUI::KIND_DESTROYED);
  EXPECT_EQ(LumoWx::DestroyWnd(&window), -1);
  EXPECT_EQ(window.kind, ZO_GUI::KIND_DESTROYED);
  // The frame goes from the screen on the loop's next idle time, although
  // wx's own loop never runs.
  EXPECT_TRUE(serveUntil([] { return runTool("xwininfo -name RTWindow").find("IsViewable") == std::string::npos; }));
  RTEngineState::instance().setCamera(saved);
}

TEST(WxDisplay, SurfaceBitsStayWithinTheBitmap) {
  WxDisplaySession &session = WxDisplaySession::shared();
  ASSERT_TRUE(session.ready()) << "Xvfb did not start";
  QtGuiHandler &handler = QtGuiHandler::instance();
  ASSERT_TRUE(LumoWx::startWx(&handler));

  auto *bitmap = new wxBitmap(4, 2, 24);
  {
    wxMemoryDC dc(*bitmap);
    LumoWx::PaintStruct_wx surface(&dc, nullptr);
    surface.SetPen(-1, 3);
    surface.SetBrushColor(0x00FF00);
    surface.DrawRect(0, 0, 4, 2);
    uint8_t untouched[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(surface.GetBits(untouched, 1, 2), 0); // a window's surface has no bits
    EXPECT_EQ(untouched[0], 1);
    dc.SelectObject(wxNullBitmap);
  }
  LumoWx::PaintStruct_wx reader(nullptr, bitmap);
  // Asked for more than the bitmap: its 4 x 2 pixels land in the caller's
  // 6 x 3 layout, the rest stays as it was.
  std::vector<uint8_t> bits(6 * 3 * 3, 9);
  ASSERT_EQ(reader.GetBits(bits.data(), 6, 3), 1);
  EXPECT_EQ(bits[0], 0);
  EXPECT_EQ(bits[1], 255);
  EXPECT_EQ(bits[(6 + 3) * 3 + 1], 255);
  EXPECT_EQ(bits[4 * 3], 9);
  EXPECT_EQ(bits[2 * 6 * 3], 9);
}

// The icon value gives a top-level window a square icon of that colour; a
// window manager would read it from the X property that xprop shows.
TEST(WxDisplay, IconValueAndFontDescription) {
  WxDisplaySession &session = WxDisplaySession::shared();
  ASSERT_TRUE(session.ready()) << "Xvfb did not start";
  GUIHandler *handler = &QtGuiHandler::instance();
  ZO_GUI::GenWnd iconic, plain;
  iconic.reserved[LumoWx::kIconValue] = 0xFF0000;
  ASSERT_EQ(LumoWx::Create(&iconic, handler, nullptr, "iconic", 0x1A05, 0, 0, -1, -1, 80, 60, -1, -1), 0);
  ASSERT_EQ(LumoWx::Create(&plain, handler, nullptr, "plain", 0x1A05, 0, 0, -1, -1, 80, 60, -1, -1), 0);
  EXPECT_EQ(static_cast<wxFrame *>(iconic.nativeWindow)->GetIcons().GetIconCount(), size_t(1));
  EXPECT_TRUE(static_cast<wxFrame *>(plain.nativeWindow)->GetIcons().IsEmpty());
  LumoWx::Show(&iconic, 1);
  LumoWx::Show(&plain, 1);
  std::string icon;
  EXPECT_TRUE(serveUntil([&] {
    icon = runTool("xprop -name iconic -notype 32c _NET_WM_ICON");
    return icon.find("=") != std::string::npos;
  })) << icon;
  // 16 by 16 opaque red pixels, ARGB.
  EXPECT_NE(icon.find("16, 16, 4294901760, 4294901760"), std::string::npos) << icon;
  EXPECT_EQ(runTool("xprop -name plain -notype 32c _NET_WM_ICON").find("4294901760"), std::string::npos);

  // A font set on a surface reads back as the description it was set from.
  auto *bitmap = new wxBitmap(8, 8, 24);
  {
    wxMemoryDC dc(*bitmap);
    LumoWx::PaintStruct_wx surface(&dc, nullptr);
    surface.SetFont(13, 6, 1, 2, "DejaVu Sans Mono");
    FontDesc desc;
    LumoWx::GetFontDesc(surface.font, &desc);
    EXPECT_EQ(desc.size, 13);
    EXPECT_EQ(desc.family, 6);
    EXPECT_EQ(desc.italic, 1);
    EXPECT_EQ(desc.weight, 2);
    EXPECT_STREQ(desc.faceName, "DejaVu Sans Mono");
    dc.SelectObject(wxNullBitmap);
  }
  delete bitmap;
  EXPECT_EQ(LumoWx::DestroyWnd(&iconic), -1);
  EXPECT_EQ(LumoWx::DestroyWnd(&plain), -1);
}

// Counts every call the back end makes into it.
class CountingWnd : public ZO_GUI::GenWnd {
public:
  int32_t OnSize(int32_t, int32_t) override { return ++calls, -1; }
  int32_t OnPaint(ZO_GUI::PaintStruct *) override { return ++calls, -1; }
  int32_t OnKillFocus() override { return ++calls, -1; }
  int32_t OnMouseLeave(int32_t, int32_t, bool, bool) override { return ++calls, -1; }
  int32_t OnActivate(int32_t) override { return ++calls, -1; }
  int32_t OnDestroy() override { return ++calls, -1; }
  int calls = 0;
};

// A window destroyed with the one around it hears nothing more: its owner
// may free it as soon as the outer DestroyWnd returns.
TEST(WxDisplay, InnerWindowsHearNothingAfterTheirFrameIsDestroyed) {
  WxDisplaySession &session = WxDisplaySession::shared();
  ASSERT_TRUE(session.ready()) << "Xvfb did not start";
  GUIHandler *handler = &QtGuiHandler::instance();
  CountingWnd top;
  auto *inner = new CountingWnd;
  ASSERT_EQ(LumoWx::Create(&top, handler, nullptr, "outer", 0x1A05, 0, 0, -1, -1, 120, 90, -1, -1), 0);
  ASSERT_EQ(LumoWx::Create(inner, handler, &top, "inner", 0x1 | 0x8, 0, 0, 10, 10, 60, 40, -1, -1), 0);
  EXPECT_EQ(inner->kind, LumoWx::WX_KIND_CHILD);
  LumoWx::Show(&top, 1);
  EXPECT_TRUE(serveUntil([&] { return inner->calls > 0; })) << "the inner window was never painted";
  // With the keyboard focus in the inner window, its going takes the focus
  // away: the kill-focus event comes while it is being deleted.
  std::string info = runTool("xwininfo -name outer");
  const size_t idAt = info.find("Window id: ");
  ASSERT_NE(idAt, std::string::npos);
  runTool("xdotool windowfocus --sync " + info.substr(idAt + 11, info.find(' ', idAt + 11) - idAt - 11));
  static_cast<wxWindow *>(inner->nativeWindow)->SetFocus();
  EXPECT_TRUE(serveUntil([&] { return wxWindow::FindFocus() == inner->nativeWindow; }));
  EXPECT_EQ(LumoWx::DestroyWnd(&top), -1);
  const int callsBefore = inner->calls;
  // The owner frees the inner window now; the native windows go at the next
  // idle time. (A call into it would be a use after free.)
  delete inner;
  inner = nullptr;
  top.calls = 0;
  EXPECT_TRUE(serveUntil([] { return runTool("xwininfo -name outer").find("IsViewable") == std::string::npos; }));
  EXPECT_EQ(top.calls, 0);
  EXPECT_GT(callsBefore, 0);
}

TEST(WxDisplay, ControlsByMessageNumber) {
  WxDisplaySession &session = WxDisplaySession::shared();
  ASSERT_TRUE(session.ready()) << "Xvfb did not start";
  GUIHandler *handler = &QtGuiHandler::instance();
  ZO_GUI::GenWnd top, combo, report, check;
  ASSERT_EQ(LumoWx::Create(&top, handler, nullptr, "top", 0x1A05, 0, 0, -1, -1, 300, 200, -1, -1), 0);
  EXPECT_EQ(LumoWx::Exec(&top, 7, 0, 0), 0); // a plain window has no messages
  std::strcpy(combo.className, "ComboBox");
  ASSERT_EQ(LumoWx::Create(&combo, handler, &top, "", 0x1000000, 0, 1, 0, 0, 100, 20, -1, -1), 0);
  EXPECT_EQ(combo.kind, LumoWx::WX_KIND_COMBO_BOX);
  EXPECT_EQ(LumoWx::Exec(&combo, 2, 0, intptr_t("first")), 0);
  EXPECT_EQ(LumoWx::Exec(&combo, 7, 0, 0), 1);
  EXPECT_EQ(LumoWx::Exec(&combo, 2, 0, intptr_t("second")), 1);
  LumoWx::Exec(&combo, 3, 1, 42);
  EXPECT_EQ(LumoWx::Exec(&combo, 6, 1, 0), 42);
  EXPECT_EQ(LumoWx::Exec(&combo, 6, 5, 0), 0); // no such item
  LumoWx::Exec(&combo, 4, 1, 0);
  EXPECT_EQ(LumoWx::Exec(&combo, 5, 0, 0), 1);
  LumoWx::Exec(&combo, 1, 0, 0);
  EXPECT_EQ(LumoWx::Exec(&combo, 7, 0, 0), 0);
  EXPECT_EQ(LumoWx::Exec(&combo, 8, 0, 0), 0); // outside the combo box's messages

  std::strcpy(check.className, "CheckBox");
  ASSERT_EQ(LumoWx::Create(&check, handler, &top, "check", 0, 0, 2, 0, 30, 100, 20, -1, -1), 0);
  EXPECT_EQ(LumoWx::Exec(&check, 1, 0, 0), 0);
  LumoWx::Exec(&check, 2, 1, 0);
  EXPECT_EQ(LumoWx::Exec(&check, 1, 0, 0), 1);

  std::strcpy(report.className, "ReportView");
  ASSERT_EQ(LumoWx::Create(&report, handler, &top, "", 0, 0, 3, 0, 60, 200, 100, -1, -1), 0);
  LumoWx::ExecColumn column{0, "Name", 3, 80};
  LumoWx::Exec(&report, 2, intptr_t(&column), 0);
  const char *names[] = {"zero", "one", "two"};
  for (int32_t row = 0; row < 3; ++row) {
    LumoWx::ExecItem item{row, 0, names[row], 10 + row, row == 2};
    LumoWx::Exec(&report, 3, intptr_t(&item), 0);
  }
  EXPECT_EQ(LumoWx::Exec(&report, 5, 0, 0), 3);
  EXPECT_EQ(LumoWx::Exec(&report, 8, -1, 0), 2);
  EXPECT_EQ(LumoWx::Exec(&report, 8, 2, 0), -1);

  // A row read back keeps its text in the control until the next read.
  LumoWx::ExecItem out{0, 0, nullptr, 0, 0};
  LumoWx::Exec(&report, 6, 1, intptr_t(&out));
  EXPECT_STREQ(out.text, "one");
  EXPECT_EQ(out.data, 11);
  EXPECT_EQ(out.selected, 0);

  // Images on rows 0 and 1 get 0 and 1; deleting row 0 leaves the old row 1
  // with image 0.
  const uint8_t pixels[2 * 2 * 3] = {};
  LumoWx::ExecImage image{2, 2, pixels};
  LumoWx::Exec(&report, 9, 0, intptr_t(&image));
  LumoWx::Exec(&report, 9, 1, intptr_t(&image));
  auto *view = static_cast<wxListCtrl *>(report.nativeWindow);
  const auto imageOf = [view](long row) {
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    view->GetItem(item);
    return item.GetImage();
  };
  EXPECT_EQ(imageOf(0), 0);
  EXPECT_EQ(imageOf(1), 1);
  LumoWx::Exec(&report, 7, 0, 0);
  EXPECT_EQ(LumoWx::Exec(&report, 5, 0, 0), 2);
  EXPECT_EQ(imageOf(0), 0);
  LumoWx::Exec(&report, 6, 0, intptr_t(&out));
  EXPECT_STREQ(out.text, "one");
  LumoWx::Exec(&report, 1, 0, 0);
  EXPECT_EQ(LumoWx::Exec(&report, 5, 0, 0), 0);

  EXPECT_EQ(LumoWx::DestroyWnd(&top), -1);
}

// A repaint posted from another thread reaches the window once the GUI
// thread serves its events; the posting thread does not wait for that.
TEST(WxDisplay, APostedRepaintArrivesWithoutTheCallerWaiting) {
  WxDisplaySession &session = WxDisplaySession::shared();
  ASSERT_TRUE(session.ready()) << "Xvfb did not start";
  GUIHandler *handler = &QtGuiHandler::instance();
  CountingWnd top;
  EXPECT_EQ(LumoWx::PostRepaint(&top), 0); // no native window yet
  ASSERT_EQ(LumoWx::Create(&top, handler, nullptr, "repainted", 0x1A05, 0, 0, -1, -1, 120, 90, -1, -1), 0);
  LumoWx::Show(&top, 1);
  ASSERT_TRUE(serveUntil([&] { return top.calls > 0; })) << "the window was never painted";
  serveUntil([] { return false; }, 1);
  top.calls = 0;
  int32_t posted = 0;
  // This thread serves nothing while the other one posts.
  std::thread([&] { posted = LumoWx::PostRepaint(&top); }).join();
  EXPECT_EQ(posted, -1);
  EXPECT_TRUE(serveUntil([&] { return top.calls > 0; })) << "the posted repaint never arrived";
  EXPECT_EQ(LumoWx::DestroyWnd(&top), -1);
  EXPECT_EQ(LumoWx::PostRepaint(&top), 0);
}

// Ends the process with a message unless disarmed within the time: a test
// that would hang fails instead.
class Watchdog {
public:
  Watchdog(int seconds, const char *what) : thread([this, seconds, what] {
      std::unique_lock<std::mutex> hold(mutex);
      if (!wake.wait_for(hold, std::chrono::seconds(seconds), [this] { return disarmed; })) {
        std::fprintf(stderr, "Watchdog: %s did not return within %d s\n", what, seconds);
        std::abort();
      }
    }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> hold(mutex);
      disarmed = true;
    }
    wake.notify_one();
    thread.join();
  }

private:
  std::mutex mutex;
  std::condition_variable wake;
  bool disarmed = false;
  std::thread thread;
};

// A run on the GUI thread stops its image buffer there, waiting for the
// refresh loop, while nothing serves the GUI thread's events: the loop's
// repaints of the run's window must not wait for the GUI thread.
TEST(WxDisplay, StoppingTheImageOnTheGuiThreadEndsItsRefreshLoop) {
  WxDisplaySession &session = WxDisplaySession::shared();
  ASSERT_TRUE(session.ready()) << "Xvfb did not start";
  RecordingProgress progress;
  RTRenderer renderer;
  RTImageBuffer &image = renderer.data->imageBuffer;
  std::unique_ptr<RTRunWindow> run =
      openRTRunWindow(&renderer, &QtGuiHandler::instance(), &progress, &image, nullptr, nullptr, 16, 8);
  ASSERT_NE(run, nullptr);
  ThreadManager *threads = newThreadManager();
  image.output = run->output();
  image.setup(16, 8, run->window(), threads, &renderer);
  run->show();
  EXPECT_TRUE(serveUntil([&] { return image.running.load() != 0; }));
  // Several refresh intervals without serving: the loop has asked for
  // repaints meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(5 * RTEngineState::instance().refreshInterval()));
  {
    Watchdog watchdog(30, "RTImageBuffer::stop on the GUI thread");
    image.stop();
  }
  EXPECT_EQ(image.running.load(), 0);
  image.output = nullptr;
  run->close();
  EXPECT_TRUE(serveUntil([] { return runTool("xwininfo -name RTWindow").find("IsViewable") == std::string::npos; }));
  deleteThreadManager(threads);
}

} // namespace
