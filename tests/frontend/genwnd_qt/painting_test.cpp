// Off-screen surfaces, update rectangles, scroll-bar settings, scrolling and
// modal dialogs of the Qt GUI handler.
#include <QDialog>
#include <QScrollBar>
#include <QtTest/QTest>

#include <atomic>
#include <thread>

#include "frontend/genwnd_qt/qpaint_struct.h"
#include "frontend/genwnd_qt/wrapper_windows.h"
#include "lumo/gui/paint_struct.h"
#include "lumo/gui/rect_callback.h"
#include "tests/frontend/genwnd_qt/toolkit_fixture.h"

namespace {

// Exercises the handler's painting side by setting up small windows or surfaces and comparing
// exact rectangles, pixels and scroll-bar values. The fixture creates each window, the handler
// acts on it, and the test then reads the Qt widget behind it or the values the handler hands
// back. This collector turns each reported update rectangle into a QRect for comparison. The modal
// tests must arrange the end of the dialog before they enter DoModal, because that call blocks in
// a nested event loop.
struct CollectRects final : RectCallback {
  void OnRect(ZO_GUI::Rect *r) override { rects.push_back(QRect(r->x, r->y, r->width, r->height)); }
  std::vector<QRect> rects;
};

class PaintingTest : public ToolkitTest {
protected:
  // The cast is unchecked, so pass only windows whose widget really is a QChildWindow. The bar
  // pointer is null when the style asked for no such bar.
  QScrollBar *vertBar(TestWnd *wnd) { return static_cast<QChildWindow *>(widget(wnd))->vertScrollBar; }
  QScrollBar *horzBar(TestWnd *wnd) { return static_cast<QChildWindow *>(widget(wnd))->horzScrollBar; }
};

TEST_F(PaintingTest, ScrollInfoSetsRangeStepsAndVisibility) {
  Spec s;
  // 0x80 asks for the horizontal bar and 0x100 for the vertical one.
  s.style = 0x80 | 0x100;
  TestWnd *wnd = make(s);
  // A child widget counts as visible only once its window is shown, so without this the visibility
  // checks below would fail.
  h.Show(wnd);
  struct Case {
    int32_t bar, position, page, maximum;
    bool visible;
    int range, singleStep;
  };
  // The range is the maximum less the page: 100 - 20 gives 80 and 24 - 10 gives 14. When the page
  // covers the whole maximum the range is 0 and the bar hides. The vertical step stays 4, while
  // the horizontal one varies with the page: 0 for 10 and 2 for 50.
  const Case cases[] = {
      {0, 0, 100, 100, false, 0, 4},
      {0, 30, 20, 100, true, 80, 4},
      {1, 5, 10, 24, true, 14, 0},
      {1, 0, 50, 50, false, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.maximum * 10 + c.bar);
    EXPECT_EQ(h.SetScrollInfo(wnd, c.bar, c.position, c.page, c.maximum, 0), 0);
    QScrollBar *bar = c.bar == 1 ? horzBar(wnd) : vertBar(wnd);
    EXPECT_EQ(bar->isVisible(), c.visible);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), c.range);
    EXPECT_EQ(bar->pageStep(), c.page);
    EXPECT_EQ(bar->singleStep(), c.singleStep);
    int32_t position = -1, page = -1, range = -1;
    EXPECT_EQ(h.GetScrollInfo(wnd, c.bar, &position, &page, &range), 0);
    EXPECT_EQ(page, c.page);
    EXPECT_EQ(range, c.range);
    EXPECT_EQ(position, std::min(c.position, c.range));
  }
}

TEST_F(PaintingTest, ScrollInfoWithoutABarKeepsOnlyThePage) {
  TestWnd *wnd = make("Window");
  // The default style has no bars, so the position 3 and the maximum 90 have nowhere to go. Only
  // the page is remembered, and the other two outputs keep their -1.
  h.SetScrollInfo(wnd, 1, 3, 30, 90, 0);
  int32_t position = -1, page = -1, range = -1;
  h.GetScrollInfo(wnd, 1, &position, &page, &range);
  EXPECT_EQ(page, 30);
  EXPECT_EQ(position, -1);
  EXPECT_EQ(range, -1);
  // Each direction has its own page: the 30 stored for bar 1 must not appear for bar 0.
  h.GetScrollInfo(wnd, 0, &position, &page, &range);
  EXPECT_EQ(page, 0);

  TestWnd *edit = make("EditBox");
  page = -1;
  // An edit box accepts the call and answers 0, but stores nothing and leaves the outputs alone.
  EXPECT_EQ(h.SetScrollInfo(edit, 0, 0, 10, 20, 0), 0);
  EXPECT_EQ(h.GetScrollInfo(edit, 0, &position, &page, &range), 0);
  EXPECT_EQ(page, -1);
}

TEST_F(PaintingTest, ScrollMovesByTheBarValues) {
  Spec s;
  s.style = 0x100;
  s.width = 100;
  s.height = 100;
  TestWnd *wnd = make(s);
  Spec c;
  c.parent = wnd;
  c.className = "Static";
  c.x = 10;
  c.y = 40;
  c.width = 20;
  c.height = 10;
  QWidget *label = widget(make(c));
  h.Show(wnd);
  h.SetScrollInfo(wnd, 0, 5, 50, 200, 0);
  h.Scroll(wnd, 0, 3);
  // The label moves from 40 to 48, which matches the bar's position 5 plus the 3 passed, and x
  // stays put.
  EXPECT_EQ(label->pos(), QPoint(10, 48));
  // The bar is a child too, yet it must stay at the right edge. QRect::right() is the last column
  // inside, hence the - 1.
  EXPECT_EQ(vertBar(wnd)->geometry().right(), widget(wnd)->width() - 1);
  EXPECT_EQ(h.Scroll(make("EditBox"), 4, 4), 0);
}

TEST_F(PaintingTest, UpdateRectsRoundWidthsToWholeWords) {
  TestWnd *wnd = make("Window");
  auto *wrapper = static_cast<QChildWindow *>(widget(wnd));
  // Sets the region directly, so no paint event is needed. The three rectangles lie apart, so
  // QRegion keeps them separate and lists them from top to bottom, then left to right.
  wrapper->updateRegion = QRegion(2, 3, 10, 5) + QRegion(40, 3, 16, 5) + QRegion(0, 30, 1, 2);
  CollectRects collect;
  EXPECT_EQ(h.GetUpdateRects(wnd, &collect), 0);
  // Widths go up to the next multiple of 4: 10 becomes 12, 1 becomes 4 and 16 stays. Positions and
  // heights do not change.
  EXPECT_EQ(collect.rects, (std::vector<QRect>{{2, 3, 12, 5}, {40, 3, 16, 5}, {0, 30, 4, 2}}));

  Spec s;
  s.className = "Static";
  s.width = 10;
  s.height = 7;
  TestWnd *label = make(s);
  h.Show(label);
  CollectRects visible;
  h.GetUpdateRects(label, &visible);
  // A label reports its whole visible area, with the width 10 rounded to 12 as above.
  EXPECT_EQ(visible.rects, (std::vector<QRect>{{0, 0, 12, 7}}));
}

TEST_F(PaintingTest, UpdateRectIsOneLessThanTheVisibleSize) {
  Spec s;
  s.width = 100;
  s.height = 50;
  TestWnd *wnd = make(s);
  h.Show(wnd);
  // Starting from -1 shows that all four fields are written.
  ZO_GUI::Rect rect{-1, -1, -1, -1};
  EXPECT_EQ(h.GetUpdateRect(wnd, &rect), 0);
  EXPECT_EQ(QRect(rect.x, rect.y, rect.width, rect.height), QRect(0, 0, 99, 49));
}

TEST_F(PaintingTest, OffScreenSurfaceLandsAtTheOrigin) {
  ZO_GUI::PaintStruct *small = h.BeginPaint(4, 3);
  ASSERT_NE(small, nullptr);
  // Without a pen there is no outline, so the fill covers exactly the given width and height.
  small->SetPen(ZO_GUI::NO_COLOR, 0);
  small->SetBrushColor(0x3366CC);
  small->DrawRect(0, 0, 4, 3);
  ZO_GUI::PaintStruct *large = h.BeginPaint(8, 6);
  large->SetPen(ZO_GUI::NO_COLOR, 0);
  large->SetBrushColor(0xFFFFFF);
  large->DrawRect(0, 0, 8, 6);
  large->DrawPaintStruct(small);
  std::vector<uint8_t> bits(8 * 6 * 3);
  EXPECT_EQ(large->GetBits(bits.data(), 8, 6), 1);
  auto at = [&](int x, int y) {
    // Three bytes a pixel in unpadded rows of 8 pixels: (3, 2) starts at byte (2 * 8 + 3) * 3 =
    // 57.
    const uint8_t *p = &bits[(size_t(y) * 8 + x) * 3];
    return QColor(p[0], p[1], p[2]);
  };
  // The small surface covers columns 0 to 3 and rows 0 to 2, so (3, 2) is its last pixel, and (4,
  // 0) and (0, 3) are the first ones outside.
  EXPECT_EQ(at(0, 0), QColor(0x33, 0x66, 0xCC));
  EXPECT_EQ(at(3, 2), QColor(0x33, 0x66, 0xCC));
  EXPECT_EQ(at(4, 0), QColor(255, 255, 255));
  EXPECT_EQ(at(0, 3), QColor(255, 255, 255));
  h.EndPaint(small);
  h.EndPaint(large);
}

TEST_F(PaintingTest, ModalDialogEndsWithEndModal) {
  TestWnd *dialog = make("Dialog");
  // Queued beforehand because DoModal blocks; the timer fires inside its loop. The code 5 ends up
  // in the dialog's result, while DoModal itself returns 0.
  QTimer::singleShot(0, [&] { h.EndModal(dialog, 5); });
  EXPECT_EQ(h.DoModal(dialog), 0);
  EXPECT_EQ(static_cast<QDialog *>(widget(dialog))->result(), 5);
  EXPECT_FALSE(widget(dialog)->isVisible());
}

// The nested loop of a modal dialog keeps serving other threads' work.
TEST_F(PaintingTest, ModalLoopServesOtherThreads) {
  TestWnd *dialog = make("Dialog");
  TestWnd *combo = make("ComboBox");
  std::atomic<int32_t> added{-1};
  struct EndIt final : ExecuteCallback {
    void Run(GUIHandler *handler) override { handler->EndModal(wnd, 0); }
    ZO_GUI::GenWnd *wnd = nullptr;
  } endIt;
  endIt.wnd = dialog;
  std::thread worker([&] {
    // The worker waits here until the modal loop has run the call, and only then asks for the
    // dialog to end. The initial -1 would survive if the call were not served.
    added = h.Exec(combo, 2, 0, reinterpret_cast<intptr_t>("entry"));
    h.Execute(&endIt, 1);
  });
  EXPECT_EQ(h.DoModal(dialog), 0);
  // Joined before added is read and before endIt, which the worker uses by reference, leaves the
  // stack.
  worker.join();
  EXPECT_EQ(added, 0);
}

} // namespace
