// The window object's defaults and its operations through the handler, made
// from another thread.
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "frontend/genwnd_qt/my_qt_main_frame.h"
#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "lumo/gui/gen_wnd.h"

namespace {

// Tests a window object first alone, then through a handler that is called from another thread.
// The first test calls the callbacks of a bare window and expects a fixed answer from each. The
// second makes the test's own thread the GUI thread, issues creation, show, hide and colour calls
// on a worker, and processes Qt events until the worker has finished. The recording handler
// collects the calls that arrive and counts those made off the GUI thread, and both are compared
// after the join.
TEST(GenWnd, DefaultsIgnoreEverything) {
  ZO_GUI::GenWnd wnd;
  EXPECT_EQ(wnd.kind, 9);
  EXPECT_STREQ(wnd.className, "");
  EXPECT_EQ(wnd.nativeWindow, nullptr);
  EXPECT_EQ(wnd.parent, nullptr);
  EXPECT_EQ(wnd.guiHandler, nullptr);
  // Paint and rectangle callbacks get null pointers here, so the defaults must answer without
  // dereferencing them.
  const int32_t answers[] = {wnd.OnCreate(),
                             wnd.OnDestroy(),
                             wnd.OnClose(),
                             wnd.OnSize(1, 2),
                             wnd.OnMouseMove(1, 2, true, false),
                             wnd.OnLButtonDown(0, 0, false, false),
                             wnd.OnMouseWheel(120, 0, 0),
                             wnd.OnCommand(4, 7),
                             wnd.OnKeyDown(315),
                             wnd.OnChar(65),
                             wnd.OnScroll(1, 5),
                             wnd.WantsPaint(),
                             wnd.OnPaint(nullptr),
                             wnd.OnEraseBackground(nullptr),
                             wnd.OnActivate(1),
                             wnd.OnInvalidate(nullptr),
                             wnd.Exec(1, 0, 0)};
  for (int32_t answer : answers) EXPECT_EQ(answer, -1);
  // The scroll sizes default to 1, not to the -1 of the callbacks above.
  EXPECT_EQ(wnd.GetScrollPageSize(0), 1);
  EXPECT_EQ(wnd.GetScrollLineSize(1), 1);
}

// A handler that records which operations ran, and on which thread.
struct RecordingHandler : QtGuiHandler {
  int32_t CreateWnd(GenWnd *wnd, GenWnd *, const char *text, uint32_t, uint32_t, int32_t, int32_t, int32_t, int32_t,
                    int32_t, int32_t minWidth, int32_t) override {
    // Keeps the text and the minimum width, so a shifted argument among the many integers shows:
    // 33 must arrive, not 44.
    note(std::string("create ") + text + " " + std::to_string(minWidth));
    // Any non-null pointer serves as the native window, since the overrides here never use it.
    if (makeWidget) wnd->nativeWindow = this;
    return makeWidget ? 0 : -1;
  }
  int32_t Show(GenWnd *) override { return note("show"), 0; }
  int32_t Hide(GenWnd *) override { return note("hide"), 0; }
  int32_t SetBackgroundColor(GenWnd *, int32_t color) override {
    return note("background " + std::to_string(color)), 0;
  }
  void note(const std::string &what) {
    calls.push_back(what);
    // Neither counter nor list is locked; the test reads them only after joining the caller.
    if (QThread::currentThread() != guiThread) offGui++;
  }
  bool makeWidget = true;
  std::vector<std::string> calls;
  int offGui = 0;
};

TEST(GenWnd, OperationsRunOnTheGuiThread) {
  RecordingHandler handler;
  handler.InitGuiThread(0);
  for (bool makeWidget : {false, true}) {
    SCOPED_TRACE(makeWidget);
    handler.makeWidget = makeWidget;
    handler.calls.clear();
    ZO_GUI::GenWnd wnd;
    std::vector<int32_t> results;
    std::atomic<bool> finished{false};
    std::thread caller([&] {
      // Without a native window these do nothing.
      results.push_back(wnd.Show(1));
      results.push_back(wnd.Create(&handler, nullptr, "Frame", 0, 0, 0, -1, -1, 10, 10, 33, 44));
      // CreateWnd above sets only nativeWindow, so the handler is attached by hand. In the failing
      // round this leaves a handler without a native window, and the later calls must return 0
      // without reaching it.
      wnd.guiHandler = &handler;
      results.push_back(wnd.Show(1));
      results.push_back(wnd.Show(0));
      results.push_back(wnd.SetBackgroundColor(0xFF0000));
      finished = true;
      // Posted after the flag is set, so a loop that handles this event then finds finished true.
      // Qt takes ownership of the event.
      QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::User));
    });
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    caller.join();
    if (makeWidget) {
      EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0, 0}));
      // 0xFF0000 is 16711680 in decimal.
      EXPECT_EQ(handler.calls, (std::vector<std::string>{"create Frame 33", "show", "hide", "background 16711680"}));
    } else {
      EXPECT_EQ(results, (std::vector<int32_t>{0, -1, 0, 0, 0}));
      EXPECT_EQ(handler.calls, (std::vector<std::string>{"create Frame 33"}));
    }
    EXPECT_EQ(handler.offGui, 0);
  }
  delete handler.mainFrame;
}

} // namespace
