// Window creation by class name and style, and the handler's operations on
// existing windows: text, cursor, colours, geometry, repaint requests and
// destruction.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <cstring>

#include "frontend/genwnd_qt/control_windows.h"
#include "frontend/genwnd_qt/wrapper_windows.h"
#include "tests/frontend/genwnd_qt/toolkit_fixture.h"

namespace {

// Creates windows through the fixture and checks both sides of each: the window object's fields
// and recorded callbacks, and the Qt widget it points to. The handler's operations are called
// directly on the test's thread, and the result is read back through the handler or from the
// widget. Repaints and the deletion of destroyed widgets happen later, so those tests have to
// process events before they look. The fixture deletes what a test leaves behind, which is why the
// destruction test must take the windows it frees out of the fixture's list.
class WindowOpsTest : public ToolkitTest {};

TEST_F(WindowOpsTest, ClassNamesAndStylesPickKindAndWidget) {
  struct Case {
    const char *className;
    uint32_t style;
    int32_t kind;
    std::function<bool(QWidget *)> isRightWidget;
  };
  // Class names are matched with their case: the lower-case button falls through to a plain child
  // window. For the other names style bit 0x1 picks the overlapped window, unless 0x8 is set as
  // well, as in 0x9.
  const Case cases[] = {
      {"Dialog", 0, 12, [](QWidget *w) { return dynamic_cast<QDialogWindow *>(w); }},
      {"Static", 0, 11, [](QWidget *w) { return dynamic_cast<QStaticWnd *>(w); }},
      {"Button", 0, 7, [](QWidget *w) { return dynamic_cast<QButtonWnd *>(w); }},
      {"ReportView", 0, 5, [](QWidget *w) { return dynamic_cast<QListViewWnd *>(w); }},
      {"GridView", 0, 6, [](QWidget *w) { return dynamic_cast<QGridViewWnd *>(w); }},
      {"EditBox", 0, 3, [](QWidget *w) { return dynamic_cast<QEditBoxWnd *>(w); }},
      {"CheckBox", 0, 4, [](QWidget *w) { return dynamic_cast<QCheckBoxWnd *>(w); }},
      {"ComboBox", 0, 2, [](QWidget *w) { return dynamic_cast<QComboBoxWnd *>(w); }},
      {"button", 0, 1, [](QWidget *w) { return dynamic_cast<QChildWindow *>(w); }},
      {"Window", 0x9, 1, [](QWidget *w) { return dynamic_cast<QChildWindow *>(w); }},
      {"Window", 0x1, 0, [](QWidget *w) { return dynamic_cast<QOverlappedWindow *>(w); }},
      {"Window", 0x0, 1, [](QWidget *w) { return dynamic_cast<QChildWindow *>(w); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.style));
    Spec s;
    s.className = c.className;
    s.style = c.style;
    TestWnd *wnd = make(s);
    EXPECT_EQ(wnd->kind, c.kind);
    EXPECT_TRUE(c.isRightWidget(widget(wnd)));
    EXPECT_EQ(wnd->guiHandler, &h);
    // OnCreate must have run exactly once by the time CreateWnd returns, with no other recorded
    // callback.
    EXPECT_EQ(wnd->calls, std::vector<std::string>{"create"});
  }
}

TEST_F(WindowOpsTest, ControlsReportToTheirParentAndKnowTheirId) {
  TestWnd *parent = make("Window");
  Spec s;
  s.className = "Button";
  s.parent = parent;
  s.id = 42;
  TestWnd *button = make(s);
  EXPECT_EQ(button->parent, parent);
  EXPECT_EQ(widget(button)->parentWidget(), widget(parent));
  EXPECT_EQ(h.GetControlId(button), 42);
  s.className = "GridView";
  // The grid gets the same id 42, since the spec is reused, but reports 0. So does the plain
  // parent, which was made with id 5.
  EXPECT_EQ(h.GetControlId(make(s)), 0);
  EXPECT_EQ(h.GetControlId(parent), 0);
}

TEST_F(WindowOpsTest, ComboBoxKeepsItsOwnHeight) {
  Spec s;
  s.className = "ComboBox";
  s.width = 130;
  // The asked height is ignored in favour of the box's preferred one, while the width is applied.
  s.height = 300;
  QWidget *box = widget(make(s));
  EXPECT_EQ(box->width(), 130);
  EXPECT_EQ(box->height(), box->sizeHint().height());
}

TEST_F(WindowOpsTest, PositionNeedsBothCoordinates) {
  Spec s;
  // One coordinate of -1 drops the other too, so y 100 is not used and the window stays where a
  // fresh QWidget is.
  s.x = -1;
  s.y = 100;
  EXPECT_EQ(widget(make(s))->pos(), QWidget().pos());
  s.x = 30;
  s.y = 100;
  EXPECT_EQ(widget(make(s))->pos(), QPoint(30, 100));
}

TEST_F(WindowOpsTest, ControlWithoutSizeIsOnlyMoved) {
  Spec s;
  s.className = "Static";
  s.x = 10;
  s.y = 20;
  // A width of 0 drops the whole size, including the height of 80 from the spec. Only the position
  // is applied.
  s.width = 0;
  QWidget *label = widget(make(s));
  EXPECT_EQ(label->pos(), QPoint(10, 20));
  EXPECT_EQ(label->size(), QLabel().size());
}

TEST_F(WindowOpsTest, MissingSizeComesFromThePreferredSize) {
  Spec s;
  s.className = "Button";
  s.text = "A rather long caption";
  // Only the missing side is taken from the size hint; the height 50 is kept as given.
  s.width = -1;
  s.height = 50;
  QWidget *button = widget(make(s));
  EXPECT_EQ(button->size(), QSize(button->sizeHint().width(), 50));
}

TEST_F(WindowOpsTest, ScrollBarsRaiseTheMinimumSizeOnlyWhenOneIsAsked) {
  Spec s;
  // Both minimums are still -1 here, so the bar alone must not impose a minimum.
  s.style = 0x100;
  TestWnd *none = make(s);
  EXPECT_EQ(widget(none)->minimumSize(), QSize(0, 0));
  s.minWidth = 200;
  s.minHeight = 0;
  TestWnd *wnd = make(s);
  QScrollBar *bar = static_cast<QChildWindow *>(widget(wnd))->vertScrollBar;
  ASSERT_NE(bar, nullptr);
  // With a minimum asked, the height 0 is raised to what the vertical bar needs, and the width 200
  // stays as asked.
  EXPECT_EQ(widget(wnd)->minimumSize(), QSize(200, bar->sizeHint().height()));
  // The added 0x1 makes this an overlapped window, which the cast below relies on. Here the
  // horizontal bar raises the minimum width from 0.
  s.style = 0x80 | 0x1;
  s.minWidth = 0;
  auto *framed = static_cast<QOverlappedWindow *>(widget(make(s)));
  ASSERT_NE(framed->horzScrollBar, nullptr);
  EXPECT_EQ(framed->vertScrollBar, nullptr);
  EXPECT_EQ(framed->minimumWidth(), framed->horzScrollBar->sizeHint().width());
}

TEST_F(WindowOpsTest, StyleBitsGiveFlagsAndMargins) {
  // The margin is taken from the handler's own metric, so no pixel count is fixed in the table.
  // Adding 0x1000 to 0x40 doubles it.
  const int frame = h.GetSystemMetric(nullptr, 6);
  struct Case {
    uint32_t style, exStyle;
    Qt::WindowFlags flags;
    int margin;
  };
  const Case cases[] = {
      {0x1 | 0x4 | 0x200, 0, Qt::WindowSystemMenuHint | Qt::WindowTitleHint, 0},
      {0x1 | 0x400 | 0x800 | 0x20000, 0,
       Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint, 0},
      {0x8000, 0, Qt::Tool, 0},
      {0, 0x8, Qt::Tool, 0},
      {0x40, 0, Qt::WindowFlags(), frame},
      {0x40 | 0x1000, 0, Qt::WindowFlags(), 2 * frame},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.style);
    Spec s;
    s.style = c.style;
    s.exStyle = c.exStyle;
    QWidget *w = widget(make(s));
    // Masked with the expected flags, because a window may carry further ones.
    EXPECT_EQ(w->windowFlags() & c.flags, c.flags);
    EXPECT_EQ(w->contentsMargins(), QMargins(c.margin, c.margin, c.margin, c.margin));
  }
}

TEST_F(WindowOpsTest, CursorShapes) {
  const std::pair<int32_t, Qt::CursorShape> cases[] = {
      {1, Qt::ArrowCursor},   {2, Qt::WaitCursor},  {3, Qt::CrossCursor}, {4, Qt::OpenHandCursor},
      {5, Qt::SizeAllCursor}, {7, Qt::ArrowCursor}, {0, Qt::ArrowCursor}};
  TestWnd *wnd = make("Window");
  for (auto [type, shape] : cases) {
    // Starts each round from the wait cursor. Otherwise an arrow left by an earlier round would
    // hide that types 7 and 0 do set the arrow.
    h.SetCursor(wnd, ZO_GUI::CURSOR_WAIT);
    h.SetCursor(wnd, ZO_GUI::CursorType(type));
    EXPECT_EQ(widget(wnd)->cursor().shape(), shape) << type;
  }
}

TEST_F(WindowOpsTest, TextOfTheKindsThatHaveOne) {
  for (const char *className : {"Static", "EditBox", "Window"}) {
    SCOPED_TRACE(className);
    TestWnd *wnd = make(className);
    EXPECT_EQ(h.SetText(wnd, "h\xC3\xA9llo"), 0);
    char buffer[16];
    EXPECT_EQ(h.GetText(wnd, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "h\xC3\xA9llo");
    // The size counts bytes and includes the terminator: 4 leaves room for 3, which are the h and
    // the two bytes of the accented letter.
    EXPECT_EQ(h.GetText(wnd, buffer, 4), 0);
    EXPECT_STREQ(buffer, "h\xC3\xA9");
    std::strcpy(buffer, "xyz");
    EXPECT_EQ(h.GetText(wnd, buffer, 1), 0);
    // With room for one byte only the terminator is written and the y and z stay. The explicit
    // length is needed because the expected string starts with a null character.
    EXPECT_EQ(std::string(buffer, 3), std::string("\0yz", 3));
    std::strcpy(buffer, "xyz");
    // With size 0 not even the terminator may be written.
    EXPECT_EQ(h.GetText(wnd, buffer, 0), 0);
    EXPECT_STREQ(buffer, "xyz");
  }
  TestWnd *untitled = make("Window");
  // A null text gives an empty title, so the old contents of the buffer are replaced by an empty
  // string.
  h.SetText(untitled, nullptr);
  char buffer[4] = "abc";
  EXPECT_EQ(h.GetText(untitled, buffer, 4), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(WindowOpsTest, KindsWithoutTextRefuseAndChangeNothing) {
  for (const char *className : {"CheckBox", "Button", "ComboBox", "ReportView", "Dialog"}) {
    SCOPED_TRACE(className);
    Spec s;
    s.className = className;
    s.text = "label";
    TestWnd *wnd = make(s);
    char buffer[8] = "keep";
    // A refusal is -1 and must leave the caller's buffer as it was.
    EXPECT_EQ(h.GetText(wnd, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(h.SetText(wnd, "new"), -1);
  }
  Spec s;
  s.className = "CheckBox";
  s.text = "label";
  QWidget *box = widget(make(s));
  // The last entry in the list is the check box just made. Its label comes from creation and must
  // survive the refused call.
  h.SetText(wnds.back().get(), "new");
  EXPECT_EQ(static_cast<QCheckBox *>(box)->text(), QString("label"));
}

TEST_F(WindowOpsTest, BackgroundColourFillsOrLeavesTheWindow) {
  TestWnd *wnd = make("Window");
  h.SetBackgroundColor(wnd, 0xFF0000);
  EXPECT_EQ(widget(wnd)->palette().color(QPalette::Window), QColor(255, 0, 0));
  // Grabbing renders the widget without showing it, so this checks the painted pixel as well as
  // the palette.
  EXPECT_EQ(widget(wnd)->grab().toImage().pixelColor(5, 5), QColor(255, 0, 0));
  // No colour means no brush at all, not some default colour.
  h.SetBackgroundColor(wnd, -1);
  EXPECT_EQ(widget(wnd)->palette().brush(QPalette::Window).style(), Qt::NoBrush);
  h.SetTextColor(wnd, 0x00FF00);
  EXPECT_EQ(widget(wnd)->palette().color(QPalette::WindowText), QColor(0, 255, 0));
}

TEST_F(WindowOpsTest, InvalidateRectAsksTheWindowFirst) {
  TestWnd *wnd = make("Window");
  // Makes OnInvalidate overwrite the rectangle it is given, so the repaint must cover the
  // replacement instead of the asked area.
  wnd->replaceInvalid = true;
  wnd->replacement = {4, 6, 10, 12};
  h.Show(wnd);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget(wnd)));
  // Showing the window causes paints of its own. They are handled here and cleared, so that the
  // list holds only what InvalidateRect causes.
  QCoreApplication::processEvents();
  wnd->calls.clear();
  ZO_GUI::Rect rect{1, 2, 30, 40};
  h.InvalidateRect(wnd, &rect, 1);
  // The question is asked during the call itself, with the original width of 30; the paint follows
  // only when events are processed.
  EXPECT_EQ(wnd->calls, std::vector<std::string>{"invalidate"});
  EXPECT_EQ(wnd->invalidated.width, 30);
  QCoreApplication::processEvents();
  EXPECT_EQ(wnd->calls, (std::vector<std::string>{"invalidate", "paint"}));
  EXPECT_EQ(static_cast<QChildWindow *>(widget(wnd))->updateRegion, QRegion(4, 6, 10, 12));

  wnd->calls.clear();
  // Redraw does not ask the window first, and a null rectangle stands for the whole widget.
  h.Redraw(wnd, nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(wnd->calls, std::vector<std::string>{"paint"});
  EXPECT_EQ(static_cast<QChildWindow *>(widget(wnd))->updateRegion, QRegion(widget(wnd)->rect()));
}

TEST_F(WindowOpsTest, ClientSizeFixesOnlyAToolWindow) {
  Spec s;
  s.style = 0x8000;
  TestWnd *tool = make(s);
  h.SetClientSize(tool, 150, 90);
  EXPECT_EQ(widget(tool)->size(), QSize(150, 90));
  // Equal minimum and maximum keep the user from resizing the tool window. The plain window gets
  // the same size but keeps Qt's default maximum.
  EXPECT_EQ(widget(tool)->minimumSize(), QSize(150, 90));
  EXPECT_EQ(widget(tool)->maximumSize(), QSize(150, 90));
  TestWnd *plain = make("Window");
  h.SetClientSize(plain, 150, 90);
  EXPECT_EQ(widget(plain)->size(), QSize(150, 90));
  EXPECT_EQ(widget(plain)->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

TEST_F(WindowOpsTest, GeometryAndStateOperations) {
  TestWnd *wnd = make("Window");
  // The window has not been shown yet, so no window manager can alter the geometry before it is
  // read back.
  h.SetGeometry(wnd, 10, 20, 200, 100);
  int32_t x = 0, y = 0, w = 0, hgt = 0;
  h.GetWindowRect(wnd, &x, &y, &w, &hgt);
  EXPECT_EQ(std::vector<int32_t>({x, y, w, hgt}), std::vector<int32_t>({10, 20, 200, 100}));
  h.Resize(wnd, 60, 70);
  h.GetClientSize(wnd, &w, &hgt);
  EXPECT_EQ(QSize(w, hgt), QSize(60, 70));
  h.Move(wnd, 5, 6);
  h.GetWindowSize(wnd, &w, &hgt);
  // Moving must leave the size set by Resize unchanged.
  EXPECT_EQ(QSize(w, hgt), QSize(60, 70));
  EXPECT_EQ(widget(wnd)->pos(), QPoint(5, 6));
  h.Enable(wnd, false);
  EXPECT_EQ(h.IsEnabled(wnd), 0);
  h.Enable(wnd, true);
  EXPECT_EQ(h.IsEnabled(wnd), 1);
  EXPECT_EQ(h.IsVisible(wnd), 0);
  h.Show(wnd);
  EXPECT_EQ(h.IsVisible(wnd), 1);
  h.Hide(wnd);
  EXPECT_EQ(h.IsVisible(wnd), 0);
  h.SetToolTip(wnd, nullptr);
  EXPECT_EQ(widget(wnd)->toolTip(), QString());
  EXPECT_NE(h.GetNativeHandle(wnd), 0u);

  TestWnd *box = make("CheckBox");
  h.SetChecked(box, 1);
  EXPECT_EQ(h.IsChecked(box), 1);
  h.SetChecked(box, 0);
  EXPECT_EQ(h.IsChecked(box), 0);

  TestWnd *other = make("Window");
  h.SetParent(box, other);
  EXPECT_EQ(widget(box)->parentWidget(), widget(other));
}

TEST_F(WindowOpsTest, PointsMapBetweenClientAndScreen) {
  TestWnd *parent = make("Window");
  Spec s;
  s.parent = parent;
  s.x = 15;
  s.y = 25;
  TestWnd *child = make(s);
  int32_t x = 1, y = 2;
  // The coordinates are converted in place, so the way back starts from the screen position and
  // must return to (1, 2).
  h.ClientToScreen(child, &x, &y);
  const QPoint screen = widget(child)->mapToGlobal(QPoint(1, 2));
  EXPECT_EQ(QPoint(x, y), screen);
  h.ScreenToClient(child, &x, &y);
  EXPECT_EQ(QPoint(x, y), QPoint(1, 2));
}

// After DestroyWnd the owner frees its window object at once; events that
// still reach the widgets must not touch it (the sanitizer tree shows it).
TEST_F(WindowOpsTest, DestroyedWindowsReachNothing) {
  TestWnd *parent = make("Window");
  Spec s;
  s.parent = parent;
  s.className = "Button";
  TestWnd *button = make(s);
  s.className = "Window";
  TestWnd *child = make(s);
  // These pointers turn null once Qt deletes the widgets, so the test can tell when that happens.
  QPointer<QWidget> buttonWidget = widget(button), childWidget = widget(child);

  for (TestWnd *wnd : {button, child}) {
    EXPECT_EQ(h.DestroyWnd(wnd), 0);
    EXPECT_EQ(wnd->kind, 1000);
    // Destroying only detaches the window object; the widget itself lives on until its deferred
    // deletion.
    EXPECT_EQ(wnd->nativeWindow, nullptr);
  }
  // Free the two window objects the way an owner would.
  for (auto &owned : wnds) {
    // Released from the list before DeleteThis, so the fixture does not delete the object a second
    // time. This leaves null entries in the list.
    if (owned.get() == button || owned.get() == child) owned.release()->DeleteThis();
  }
  // The widgets must still exist, or the events below would prove nothing.
  ASSERT_TRUE(buttonWidget && childWidget);
  QTest::mousePress(buttonWidget, Qt::LeftButton);
  QTest::mouseRelease(buttonWidget, Qt::LeftButton);
  QTest::mouseClick(childWidget, Qt::LeftButton);
  childWidget->resize(33, 33);
  // The press and release on the button must not reach the parent as a command, although the
  // parent itself is still alive.
  EXPECT_TRUE(parent->commands.empty());
  // Runs only the pending deletions, after which both widgets are gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(buttonWidget);
  EXPECT_FALSE(childWidget);
  wnds.erase(std::remove(wnds.begin(), wnds.end(), nullptr), wnds.end());
}

} // namespace
