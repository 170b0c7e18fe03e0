// Event-wrapper windows: Qt events reaching the GenWnd handlers, painting,
// scroll-bar layout and detaching a destroyed window.
#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "frontend/genwnd_qt/wrapper_windows.h"

// QSpontaneKeyEvent marks an event as coming from the platform: Qt delivers
// such events along a path of its own, which offers an event the widget did
// not accept to its parent.
#include <QtTest/qtestspontaneevent.h>

namespace {

// Records each handler call as text.
struct RecordingWnd : ZO_GUI::GenWnd {
  // Every recorder shares the one handler instance that the tests also call directly for
  // GetSystemMetric and DestroyWnd.
  RecordingWnd() { guiHandler = &QtGuiHandler::instance(); }
  int32_t OnSize(int32_t w, int32_t h) override { return log("size", w, h); }
  // The comma operator runs log first and drops its -1, so the caller gets closeResult and a test
  // can choose the answer.
  int32_t OnClose() override { return log("close"), closeResult; }
  int32_t OnMouseMove(int32_t x, int32_t y, bool c, bool s) override { return log("move", x, y, c, s); }
  int32_t OnMouseEnter(int32_t x, int32_t y, bool c, bool s) override { return log("enter", x, y, c, s); }
  int32_t OnMouseLeave(int32_t x, int32_t y, bool c, bool s) override { return log("leave", x, y, c, s); }
  int32_t OnLButtonDown(int32_t x, int32_t y, bool c, bool s) override { return log("ldown", x, y, c, s); }
  int32_t OnMButtonDown(int32_t x, int32_t y, bool c, bool s) override { return log("mdown", x, y, c, s); }
  int32_t OnRButtonDown(int32_t x, int32_t y, bool c, bool s) override { return log("rdown", x, y, c, s); }
  int32_t OnLButtonUp(int32_t x, int32_t y, bool c, bool s) override { return log("lup", x, y, c, s); }
  int32_t OnRButtonDblClk(int32_t x, int32_t y, bool c, bool s) override { return log("rdbl", x, y, c, s); }
  int32_t OnMouseWheel(int32_t d, int32_t x, int32_t y) override { return log("wheel", d, x, y); }
  int32_t OnKeyDown(int32_t code) override { return log("keydown", code); }
  int32_t OnKeyUp(int32_t code) override { return log("keyup", code); }
  int32_t OnScroll(int32_t bar, int32_t pos) override { return log("scroll", bar, pos); }
  int32_t WantsPaint() override { return wantsPaint; }
  // The update region is copied while the erase call is running, because the test can look at it
  // only after render has returned. A recorder whose wrapper pointer was never set skips the copy.
  int32_t OnEraseBackground(ZO_GUI::PaintStruct *) override {
    if (wrapper) erasedRegion = wrapper->updateRegion;
    log("erase");
    return eraseResult;
  }
  int32_t OnPaint(ZO_GUI::PaintStruct *) override { return log("paint"); }

  // The fold appends each argument as a space and an int, so flags come out as 0 or 1: log("move",
  // 12, 34, true, false) records "move 12 34 1 0". The handlers that end in this call pass its -1
  // on as their own result.
  template <class... A> int32_t log(const char *what, A... args) {
    std::string line = what;
    ((line += " " + std::to_string(int(args))), ...);
    calls.push_back(line);
    return -1;
  }

  std::vector<std::string> calls;
  int32_t closeResult = 0;
  // Any nonzero answer lets painting go ahead. With 0 neither the erase nor the paint handler is
  // called.
  int32_t wantsPaint = -1;
  // Nonzero makes the window fill its background from the palette, while 0 leaves the pixels under
  // it as they were.
  int32_t eraseResult = -1;
  // Not owned. SetUp points it at the child window, and it stays null in tests that build their
  // own recorder.
  QEventWrapperWindow<QWidget> *wrapper = nullptr;
  QRegion erasedRegion;
};

using Calls = std::vector<std::string>;

// A shown top-level widget that the child windows live in, and that records
// any input that propagates up to it.
struct Host : QWidget {
  void keyPressEvent(QKeyEvent *) override { keys++; }
  void mousePressEvent(QMouseEvent *) override { presses++; }
  void wheelEvent(QWheelEvent *) override { wheels++; }
  int keys = 0, presses = 0, wheels = 0;
};

class WrapperWindowTest : public ::testing::Test {
protected:
  // The child gets the host as its Qt parent, so the host deletes it and no test has to. The
  // native window and the wrapper pointer are linked by hand after construction.
  void SetUp() override {
    host = std::make_unique<Host>();
    host->resize(400, 300);
    host->show();
    child = new QChildWindow(&wnd, host.get(), 0, 0, 50, 40, Qt::WindowFlags());
    wnd.nativeWindow = child;
    wnd.wrapper = child;
    child->show();
    // Creating and showing the window can already reach the handlers. Clearing here lets the tests
    // compare the whole call list with what they caused themselves.
    wnd.calls.clear();
  }

  // sendEvent delivers before it returns, so the recorded calls can be checked right after it
  // without running an event loop.
  void send(QEvent *e) { QApplication::sendEvent(child, e); }
  // The point is in the child's own coordinates, and the global position is derived from it. The
  // handlers are expected to report the local one.
  void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::KeyboardModifiers m) {
    QMouseEvent e(type, p, child->mapToGlobal(p), button, button, m);
    send(&e);
  }

  // Declared before the host so that it is destroyed after it: the child window, deleted along
  // with the host, still has a live object to report to.
  RecordingWnd wnd;
  std::unique_ptr<Host> host;
  QChildWindow *child = nullptr;
};

// The window is already visible, so Qt delivers each resize at once instead of holding it back
// until the window is shown. Both sizes differ from the one before, which gives exactly one call
// each.
TEST_F(WrapperWindowTest, OneOnSizePerResize) {
  child->resize(120, 80);
  child->resize(60, 30);
  EXPECT_EQ(wnd.calls, (Calls{"size 120 80", "size 60 30"}));
}

// A base class whose own resize handling must stay unused.
struct ResizeProbe : QWidget {
  using QWidget::QWidget;
  void resizeEvent(QResizeEvent *) override { baseResizes++; }
  int baseResizes = 0;
};

TEST_F(WrapperWindowTest, ResizeBypassesTheBaseClass) {
  // The probe reports to the same recorder as the fixture's child. It lives on the stack although
  // it has a parent: it is destroyed first and takes itself off the host's child list, so the host
  // does not delete it again.
  QEventWrapperWindow<ResizeProbe> probe(&wnd, host.get(), Qt::WindowFlags(), 0, 0, 10, 10);
  probe.show();
  probe.resize(70, 20);
  EXPECT_EQ(probe.baseResizes, 0);
  // Showing the probe may record a size of its own, so just the last call is compared.
  EXPECT_EQ(wnd.calls.back(), "size 70 20");
}

TEST(WrapperWindowClose, CloseGoesAheadWhateverOnCloseSays) {
  for (int32_t answer : {0, 1, -1}) {
    SCOPED_TRACE(answer);
    RecordingWnd wnd;
    wnd.closeResult = answer;
    // Declared after its recorder, so the window is gone before the object it reports to.
    QOverlappedWindow window(&wnd, nullptr, 10, 10, 80, 60, Qt::WindowFlags(), "Frame");
    wnd.nativeWindow = &window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Frame");
    // close() returns true only if the close event was accepted, so a refusal taken from OnClose's
    // answer would show up here.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    // Showing and hiding may add other calls, so the test counts the "close" entries instead of
    // comparing the whole list.
    EXPECT_EQ(std::count(wnd.calls.begin(), wnd.calls.end(), "close"), 1);
  }
}

// A leave event carries no position, so the window has to remember the last move with its
// modifiers. The enter event does carry one, (1, 1), and the expected "enter 12 34 1 0" shows that
// the remembered point is used all the same.
TEST_F(WrapperWindowTest, EnterAndLeaveReportTheLastMove) {
  mouse(QEvent::MouseMove, {12, 34}, Qt::NoButton, Qt::ControlModifier);
  QEvent leave(QEvent::Leave);
  send(&leave);
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), child->mapToGlobal(QPointF(1, 1)));
  send(&enter);
  EXPECT_EQ(wnd.calls, (Calls{"move 12 34 1 0", "leave 12 34 1 0", "enter 12 34 1 0"}));
  EXPECT_EQ(child->lastX, 12);
  EXPECT_TRUE(child->lastControl);
}

// The last two numbers of a button call are Control and then Shift, so Alt alone gives "0 0". The
// back button has no handler and adds no line, which is why six mouse events and one wheel event
// make six calls.
TEST_F(WrapperWindowTest, ButtonsAndModifiersReachTheirHandlersOnly) {
  mouse(QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
  mouse(QEvent::MouseButtonPress, {7, 8}, Qt::MiddleButton, Qt::AltModifier);
  mouse(QEvent::MouseButtonPress, {9, 1}, Qt::RightButton, Qt::ShiftModifier);
  mouse(QEvent::MouseButtonPress, {9, 1}, Qt::BackButton, Qt::NoModifier);
  mouse(QEvent::MouseButtonRelease, {2, 3}, Qt::LeftButton, Qt::NoModifier);
  mouse(QEvent::MouseButtonDblClick, {4, 4}, Qt::RightButton, Qt::ControlModifier);
  // The pixel delta is left empty. The vertical angle delta of -120 becomes the first number of
  // the wheel call, followed by the local position.
  QWheelEvent wheel(QPointF(3, 4), child->mapToGlobal(QPointF(3, 4)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  send(&wheel);
  EXPECT_EQ(wnd.calls, (Calls{"ldown 5 6 1 1", "mdown 7 8 0 0", "rdown 9 1 0 1", "lup 2 3 0 0", "rdbl 4 4 1 0",
                              "wheel -120 3 4"}));
  // Qt offers a press that a widget ignores to its parent, so a count here would mean that the
  // unhandled back button had got through.
  EXPECT_EQ(host->presses, 0);
}

TEST_F(WrapperWindowTest, PlatformInputStopsAtTheWindow) {
  QWheelEvent wheel(QPointF(3, 4), child->mapToGlobal(QPointF(3, 4)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  send(&wheel);
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QSpontaneKeyEvent::setSpontaneous(&letter);
  send(&letter);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), child->mapToGlobal(QPointF(2, 2)), Qt::BackButton,
                    Qt::BackButton, Qt::NoModifier);
  QSpontaneKeyEvent::setSpontaneous(&press);
  send(&press);
  // Of the three events only the wheel has a handler call to show. The letter and the back button
  // leave no line, and the zero counts below show that they did not climb to the host either.
  EXPECT_EQ(wnd.calls, (Calls{"wheel 120 3 4"}));
  EXPECT_EQ(host->wheels, 0);
  EXPECT_EQ(host->keys, 0);
  EXPECT_EQ(host->presses, 0);
}

TEST_F(WrapperWindowTest, KeysWithoutACodeReachNobody) {
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  send(&letter);
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::KeypadModifier);
  send(&home);
  QKeyEvent shiftUp(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
  send(&shiftUp);
  // The letter gives no call at all, Home with the keypad modifier arrives as 377 and the release
  // of Shift as 306.
  EXPECT_EQ(wnd.calls, (Calls{"keydown 377", "keyup 306"}));
  EXPECT_EQ(host->keys, 0);
}

TEST_F(WrapperWindowTest, PaintErasesOnlyWhenAskedAndSkipsWhenNotWanted) {
  // The palette's red and the target's blue tell the two outcomes apart: a red pixel means the
  // window filled its background, a blue one that nothing was drawn there.
  QPalette palette = child->palette();
  palette.setColor(QPalette::Window, QColor(255, 0, 0));
  child->setPalette(palette);
  struct Case {
    int32_t wantsPaint, erase;
    Calls calls;
    QRgb pixel;
  } cases[] = {
      {-1, -1, {"erase", "paint"}, qRgb(255, 0, 0)},
      {1, 0, {"erase", "paint"}, qRgb(0, 0, 255)},
      {0, 1, {}, qRgb(0, 0, 255)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wantsPaint);
    wnd.calls.clear();
    wnd.wantsPaint = c.wantsPaint;
    wnd.eraseResult = c.erase;
    // Reset for each case, so that a region left from an earlier one cannot satisfy the check
    // below.
    wnd.erasedRegion = QRegion();
    QPixmap target(50, 40);
    target.fill(QColor(0, 0, 255));
    // The empty flags keep Qt from drawing the window background itself. The recorder draws
    // nothing, so red can come only from the window's own answer to the erase result.
    child->render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(wnd.calls, c.calls);
    EXPECT_EQ(target.toImage().pixel(25, 20), c.pixel);
    // When painting is not wanted the erase handler never runs, so there is no region to check.
    if (!c.calls.empty()) {
      EXPECT_EQ(wnd.erasedRegion.boundingRect(), QRect(0, 0, 50, 40));
    }
  }
}

// A style whose scroll bars are 16 pixels thick.
struct Extent16Style : QProxyStyle {
  int pixelMetric(PixelMetric m, const QStyleOption *o, const QWidget *w) const override {
    return m == PM_ScrollBarExtent ? 16 : QProxyStyle::pixelMetric(m, o, w);
  }
};

TEST_F(WrapperWindowTest, ScrollBarsFollowTheWindowSize) {
  // setStyle does not take ownership, and the child outlives this test body. The style must
  // therefore be taken off again at the end, before this local object is destroyed.
  Extent16Style style;
  child->setStyle(&style);
  // The rectangles below are worked out from this 16, so the test stops here if the window's style
  // is not the one consulted.
  ASSERT_EQ(QtGuiHandler::instance().GetSystemMetric(&wnd, 4), 16);
  child->horzScrollBar = new QScrollBar(Qt::Horizontal, child);
  child->vertScrollBar = new QScrollBar(Qt::Vertical, child);
  child->horzScrollBar->show();
  child->vertScrollBar->show();
  child->resize(300, 200);
  // The vertical bar takes the full height at x = 300 - 16 = 284. The horizontal one sits at y =
  // 200 - 16 = 184 and is only 284 wide, which keeps the two from overlapping in the corner.
  EXPECT_EQ(child->vertScrollBar->geometry(), QRect(284, 0, 16, 200));
  EXPECT_EQ(child->horzScrollBar->geometry(), QRect(0, 184, 284, 16));
  child->vertScrollBar->hide();
  // The window size has not changed since the bar was hidden, so the layout is asked for directly.
  // With no vertical bar to make room for, the horizontal one gets all 300 pixels.
  child->layoutScrollBars();
  EXPECT_EQ(child->horzScrollBar->geometry(), QRect(0, 184, 300, 16));
  child->setStyle(nullptr);
}

TEST_F(WrapperWindowTest, ScrollBarSlotsAreConnectableByName) {
  auto *horz = new QScrollBar(Qt::Horizontal, child);
  auto *vert = new QScrollBar(Qt::Vertical, child);
  // A connection by name is looked up at run time and yields a false value if the slot is missing
  // or its signature differs, so the result has to be checked.
  ASSERT_TRUE(QObject::connect(horz, SIGNAL(valueChanged(int)), child, SLOT(onHorzScrollbarValueChanged(int))));
  ASSERT_TRUE(QObject::connect(vert, SIGNAL(valueChanged(int)), child, SLOT(onVertScrollbarValueChanged(int))));
  // The value 0 lies inside the new range, so this emits no valueChanged and the first calls come
  // from setValue.
  horz->setRange(0, 50);
  vert->setRange(0, 50);
  horz->setValue(7);
  vert->setValue(9);
  // The first number tells the bars apart: 1 is the horizontal one and 0 the vertical one.
  EXPECT_EQ(wnd.calls, (Calls{"scroll 1 7", "scroll 0 9"}));
}

TEST_F(WrapperWindowTest, DestroyedWindowStopsReportingAndGoesAway) {
  // Held by pointer so that it can be freed halfway through the test while its widget still
  // exists.
  auto owner = std::make_unique<RecordingWnd>();
  auto *inner = new QChildWindow(owner.get(), child, 0, 0, 20, 20, Qt::WindowFlags());
  owner->nativeWindow = inner;
  inner->show();
  // These become null when Qt deletes the widgets, which a raw pointer could not show.
  QPointer<QChildWindow> watchOuter(child), watchInner(inner);

  EXPECT_EQ(QtGuiHandler::instance().DestroyWnd(&wnd), 0);
  EXPECT_EQ(wnd.kind, ZO_GUI::KIND_DESTROYED);
  EXPECT_EQ(wnd.nativeWindow, nullptr);
  // The inner window goes with its parent's widget, so it lets go as well.
  EXPECT_EQ(owner->nativeWindow, nullptr);
  // From here the inner widget has no object behind it. The press sent to it further down must not
  // lead it back to the freed one.
  owner.reset();

  // Drops whatever the destruction itself recorded, so that the list stays empty only if the
  // events below go unreported.
  wnd.calls.clear();
  mouse(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::NoModifier);
  child->resize(90, 90);
  QPixmap target(50, 40);
  child->render(&target);
  QMouseEvent innerPress(QEvent::MouseButtonPress, QPointF(1, 1), inner->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(inner, &innerPress);
  EXPECT_TRUE(wnd.calls.empty());

  // The widgets have survived until now because their deletion was merely posted. This carries it
  // out without an event loop, after which child and inner must not be used.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watchOuter.isNull());
  EXPECT_TRUE(watchInner.isNull());
}

// Reads its own pixels back while it paints.
struct ReadBackWnd : ZO_GUI::GenWnd {
  int32_t OnEraseBackground(ZO_GUI::PaintStruct *) override { return 0; }
  int32_t OnPaint(ZO_GUI::PaintStruct *ps) override {
    paints++;
    ps->SetPen(ZO_GUI::NO_COLOR, 0);
    ps->SetBrushColor(0xFF0000);
    ps->DrawRect(0, 0, 10, 10);
    // Three bytes per pixel, filled with a value that the red rectangle cannot produce, so an
    // untouched buffer can be recognised.
    std::vector<uint8_t> bytes(20 * 20 * 3, 0xAB);
    EXPECT_EQ(ps->GetBits(bytes.data(), 20, 20), 1);
    // Stored after GetBits returns. The nested paint that GetBits sets off finishes first, so its
    // entry comes before that of the outer paint.
    firstPixels.push_back({bytes[0], bytes[1], bytes[2]});
    return 0;
  }
  int paints = 0;
  std::vector<std::vector<uint8_t>> firstPixels;
};

TEST_F(WrapperWindowTest, ReadingBackDuringPaintPaintsOnceMore) {
  ReadBackWnd reader;
  QChildWindow window(&reader, host.get(), 0, 0, 20, 20, Qt::WindowFlags());
  reader.nativeWindow = &window;
  window.show();
  QPixmap target(20, 20);
  window.render(&target);
  // The snapshot's own paint finds the snapshot under way and leaves its
  // buffer alone; the outer read sees what was drawn.
  EXPECT_EQ(reader.paints, 2);
  EXPECT_EQ(reader.firstPixels, (std::vector<std::vector<uint8_t>>{{0xAB, 0xAB, 0xAB}, {255, 0, 0}}));
}

TEST(QDialogWindow, TakesItsTitleAndPlacement) {
  RecordingWnd wnd;
  QDialogWindow dialog(&wnd, nullptr, "Options", 20, 30, 200, 100);
  EXPECT_EQ(dialog.windowTitle(), "Options");
  EXPECT_EQ(dialog.size(), QSize(200, 100));
  EXPECT_EQ(dialog.pos(), QPoint(20, 30));
  // Without mouse tracking Qt sends move events only while a button is held down.
  EXPECT_TRUE(dialog.hasMouseTracking());
}

// Position and size are judged separately. An x of -1 leaves the window at (0, 0) but still
// applies 70 by 80, and a width of 0 still applies the position (5, 6).
TEST(QChildWindow, PlacesOnlyWhatIsValid) {
  QWidget host;
  RecordingWnd wnd;
  struct Case {
    int x, y, w, h;
    QPoint pos;
    QSize size;
  } cases[] = {
      {5, 6, 70, 80, {5, 6}, {70, 80}},
      {-1, 6, 70, 80, {0, 0}, {70, 80}},
      {5, 6, 0, 80, {5, 6}, {}},
  };
  for (const Case &c : cases) {
    QChildWindow window(&wnd, &host, c.x, c.y, c.w, c.h, Qt::WindowFlags());
    EXPECT_EQ(window.pos(), c.pos);
    // The default QSize of the last case is invalid and means that no particular size is expected.
    if (c.size.isValid()) {
      EXPECT_EQ(window.size(), c.size);
    }
  }
}

} // namespace
