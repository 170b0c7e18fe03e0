// The Qt GUI handler's off-screen surfaces, update rectangles, popup menus,
// scroll-bar settings and modal dialogs.
#include <QDialog>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include "frontend/genwnd_qt/q_menu_struct.h"
#include "frontend/genwnd_qt/qpaint_struct.h"
#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "frontend/genwnd_qt/qt_window_access.h"

// Hands out off-screen drawing surfaces and passes repaint, menu, scroll-bar and dialog requests
// on to Qt. BeginPaint allocates a pixmap, a painter on it and a wrapper that is given only the
// painter; EndPaint gets the pixmap back through the painter and deletes all three, so each
// BeginPaint needs one EndPaint. The scroll calls share the page size kept in the window, as the
// bar itself is given a shortened range. EndModal ends the loop that DoModal blocks in.
ZO_GUI::PaintStruct *QtGuiHandler::BeginPaint(int32_t width, int32_t height) {
  auto *pixmap = new QPixmap(width, height);
  auto *painter = new QPainter(pixmap);
  return new QPaintStruct(painter);
}

void QtGuiHandler::EndPaint(ZO_GUI::PaintStruct *surface) {
  auto *paint = dynamic_cast<QPaintStruct *>(surface);
  if (!paint) return;
  QPainter *painter = paint->painter();
  // The device has to be fetched before end(), after which the painter no longer knows it, and the
  // pixmap may go only when no painter is active on it.
  QPaintDevice *device = painter->device();
  painter->end();
  delete painter;
  delete device;
  delete paint;
}

int32_t QtGuiHandler::GetUpdateRect(GenWnd *wnd, ZO_GUI::Rect *rect) {
  const QRect box = widgetOf(wnd)->visibleRegion().boundingRect();
  rect->x = box.x();
  rect->y = box.y();
  rect->width = box.right() - box.x();
  rect->height = box.bottom() - box.y();
  return 0;
}

int32_t QtGuiHandler::GetUpdateRects(GenWnd *wnd, RectCallback *callback) {
  QRegion region;
  if (!withPlainWindow(wnd, [&](auto &w) { region = w.updateRegion; })) {
    region = widgetOf(wnd)->visibleRegion();
  }
  // Widths are rounded up to a multiple of 4: 10 gives 13 / 4 * 4 = 12, and 12 stays 12.
  for (const QRect &r : region) {
    // Callers copy bitmaps whose rows are whole 4-byte words.
    ZO_GUI::Rect out{r.x(), r.y(), (r.width() + 3) / 4 * 4, r.height()};
    callback->OnRect(&out);
  }
  return 0;
}

ZO_GUI::Menu *QtGuiHandler::NewMenu(GenWnd *owner) { return new QMenuStruct(owner); }

void QtGuiHandler::DeleteMenu(GenWnd *, ZO_GUI::Menu *menu) { delete dynamic_cast<QMenuStruct *>(menu); }

int32_t QtGuiHandler::TrackPopupMenu(GenWnd *wnd, ZO_GUI::Menu *menu, int32_t x, int32_t y) {
  auto *popup = dynamic_cast<QMenuStruct *>(menu);
  if (!popup) return 0;
  QWidget *widget = widgetOf(wnd);
  const QPoint at = widget ? widget->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
  return popup->menu.exec(at) ? 1 : 0;
}

int32_t QtGuiHandler::SetScrollInfo(GenWnd *wnd, int32_t bar, int32_t position, int32_t page, int32_t maximum,
                                    int32_t) {
  withPlainWindow(wnd, [&](auto &w) {
    QScrollBar *scrollBar = nullptr;
    if (bar == ZO_GUI::SCROLL_HORZ) {
      w.horzPage = page;
      scrollBar = w.horzScrollBar;
    } else {
      w.vertPage = page;
      scrollBar = w.vertScrollBar;
    }
    if (!scrollBar) return;
    // The bar covers only the part that does not fit: maximum 1000 and page 200 give 0 to 800 with
    // a step of 40. The range goes first because setValue clamps to it.
    scrollBar->setRange(0, maximum - page);
    scrollBar->setPageStep(page);
    scrollBar->setSingleStep(maximum / 25);
    scrollBar->setValue(position);
    scrollBar->setVisible(page != maximum);
    w.layoutScrollBars();
  });
  return 0;
}

int32_t QtGuiHandler::GetScrollInfo(GenWnd *wnd, int32_t bar, int32_t *position, int32_t *page, int32_t *range) {
  withPlainWindow(wnd, [&](auto &w) {
    const bool horz = bar == ZO_GUI::SCROLL_HORZ;
    *page = horz ? w.horzPage : w.vertPage;
    QScrollBar *scrollBar = horz ? w.horzScrollBar : w.vertScrollBar;
    // Without a bar only page has been stored; position and range keep the caller's values.
    if (!scrollBar) return;
    *position = scrollBar->value();
    *range = scrollBar->maximum() - scrollBar->minimum();
  });
  return 0;
}

int32_t QtGuiHandler::DoModal(GenWnd *dialog) {
  if (auto *widget = qobject_cast<QDialog *>(widgetOf(dialog))) widget->exec();
  return 0;
}

int32_t QtGuiHandler::EndModal(GenWnd *dialog, int32_t result) {
  if (auto *widget = qobject_cast<QDialog *>(widgetOf(dialog))) widget->done(result);
  return 0;
}
