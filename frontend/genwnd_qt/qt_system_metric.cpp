// System metrics of the Qt GUI handler: screen size and style measures, in
// pixels.
#include <QCommonStyle>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "lumo/gui/gen_wnd.h"

// Maps an index to a pixel measure: 0 and 1 give the primary screen's width and height, 2 to 6 a
// style measure, and anything else 0. The window's own style is asked if it has a widget, else a
// temporary QCommonStyle.
int32_t QtGuiHandler::GetSystemMetric(GenWnd *wnd, int32_t index) {
  if (index == 0 || index == 1) {
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return 0;
    const QRect r = screen->geometry();
    return index == 0 ? r.width() : r.height();
  }
  QStyle::PixelMetric metric;
  int32_t factor = 1;
  switch (index) {
  case 2: metric = QStyle::PM_TitleBarHeight; break;
  case 3:
    metric = QStyle::PM_DefaultFrameWidth;
    // Index 3 is twice index 6: a frame width of 2 gives 4.
    factor = 2;
    break;
  case 4:
  case 5: metric = QStyle::PM_ScrollBarExtent; break;
  case 6: metric = QStyle::PM_DefaultFrameWidth; break;
  default: return 0;
  }
  QWidget *widget = wnd ? static_cast<QWidget *>(wnd->nativeWindow) : nullptr;
  if (widget) return factor * widget->style()->pixelMetric(metric, nullptr, widget);
  QCommonStyle style;
  return factor * style.pixelMetric(metric);
}
