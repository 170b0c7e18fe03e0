// Window creation by class name and style bits, and the Qt GUI handler's
// operations on an existing window: visibility, text, geometry, coordinates,
// cursor, colours and repaint requests.
#include <QCursor>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

#include "frontend/genwnd_qt/control_windows.h"
#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "frontend/genwnd_qt/qt_window_access.h"

namespace {

// Builds the Qt widget that matches a toolkit window's class name, then serves later calls by
// finding that widget again through wnd->nativeWindow. CreateWnd turns style bits into Qt flags
// and scroll bars, stores the widget and its kind, and calls OnCreate last. The stored kind steers
// GetControlId, SetText, GetText and withPlainWindow, so class name, widget type and kind must
// change together. Operations such as Show and Move use the widget without a null check and
// therefore need a window that CreateWnd has already given one.
struct StyleFlag {
  uint32_t bit;
  Qt::WindowFlags flags;
};

// Bits are tested one by one and their flags combined, so style 0x600 yields the title and
// maximize hints together.
const StyleFlag kStyleFlags[] = {
    {0x4, Qt::WindowSystemMenuHint},       {0x200, Qt::WindowTitleHint}, {0x400, Qt::WindowMaximizeButtonHint},
    {0x800, Qt::WindowMinimizeButtonHint}, {0x8000, Qt::Tool},           {0x20000, Qt::WindowStaysOnTopHint},
};

Qt::WindowFlags windowFlagsOf(uint32_t style, uint32_t exStyle) {
  Qt::WindowFlags flags;
  for (const StyleFlag &f : kStyleFlags) {
    if (style & f.bit) flags |= f.flags;
  }
  if (exStyle & 0x8) flags |= Qt::Tool;
  return flags;
}

// Scroll bars and content margins of a plain window; the minimum size grows
// to hold the bars.
template <class W>
void addPlainParts(QtGuiHandler *handler, ZO_GUI::GenWnd *wnd, W *widget, uint32_t style, int32_t *minWidth,
                   int32_t *minHeight) {
  // Making the bar a child of the widget leaves its deletion to Qt. A minimum that arrives as -1
  // becomes the bar's preferred width.
  if (style & 0x80) {
    widget->horzScrollBar = new QScrollBar(Qt::Horizontal, widget);
    QObject::connect(widget->horzScrollBar, &QScrollBar::valueChanged, widget, &W::onHorzScrollbarValueChanged);
    *minWidth = std::max(*minWidth, widget->horzScrollBar->sizeHint().width());
  }
  if (style & 0x100) {
    widget->vertScrollBar = new QScrollBar(Qt::Vertical, widget);
    QObject::connect(widget->vertScrollBar, &QScrollBar::valueChanged, widget, &W::onVertScrollbarValueChanged);
    *minHeight = std::max(*minHeight, widget->vertScrollBar->sizeHint().height());
  }
  // A margin of -1 leaves the contents margins alone. The 0x1000 test comes second and so wins
  // when both bits are set: with a frame width of 2, metric 6 gives 2 and metric 3 gives 4.
  int margin = -1;
  if (style & 0x40) margin = handler->GetSystemMetric(wnd, 6);
  if (style & 0x1000) margin = handler->GetSystemMetric(wnd, 3);
  if (margin >= 0) widget->setContentsMargins(margin, margin, margin, margin);
}

Qt::CursorShape cursorShapeOf(ZO_GUI::CursorType cursor) {
  switch (cursor) {
  case ZO_GUI::CURSOR_WAIT: return Qt::WaitCursor;
  case ZO_GUI::CURSOR_CROSS: return Qt::CrossCursor;
  case ZO_GUI::CURSOR_OPEN_HAND: return Qt::OpenHandCursor;
  case ZO_GUI::CURSOR_SIZE_ALL: return Qt::SizeAllCursor;
  default: return Qt::ArrowCursor;
  }
}

} // namespace

void copyToBuffer(const QString &text, char *buffer, int32_t size) {
  if (!buffer || size <= 0) return;
  const std::string bytes = text.toStdString();
  // One byte is kept for the terminator: size 5 and "hello" copy 4 bytes, "hell". The count is in
  // bytes, not characters.
  const size_t n = std::min(bytes.size(), size_t(size) - 1);
  std::memcpy(buffer, bytes.data(), n);
  buffer[n] = 0;
}

// Picks the widget by exact, case-sensitive class name; an unlisted name becomes a framed or child
// window. The order after construction matters: nativeWindow and kind first, then sizes, then
// parent, then OnCreate, so that the callback finds these fields filled in.
int32_t QtGuiHandler::CreateWnd(GenWnd *wnd, GenWnd *parentWnd, const char *text, uint32_t style, uint32_t exStyle,
                                int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t minWidth,
                                int32_t minHeight) {
  wnd->guiHandler = this;
  // A single -1 makes both coordinates -1, so x 100 with y -1 passes on -1 and -1.
  if (x == -1 || y == -1) x = y = -1;
  QWidget *parent = widgetOf(parentWnd);
  const char *name = wnd->className;
  QWidget *widget = nullptr;
  int32_t kind = ZO_GUI::KIND_CHILD;
  if (std::strcmp(name, "Dialog") == 0) {
    widget = new QDialogWindow(wnd, parent, text, x, y, width, height);
    kind = ZO_GUI::KIND_DIALOG;
  } else if (std::strcmp(name, "Static") == 0) {
    widget = new QStaticWnd(wnd, parent, id, text, x, y, width, height);
    kind = ZO_GUI::KIND_STATIC;
  } else if (std::strcmp(name, "Button") == 0) {
    auto *button = new QButtonWnd(wnd, parent, id, text, x, y, width, height);
    if (style & 0x1000000) button->setFlat(true);
    widget = button;
    kind = ZO_GUI::KIND_BUTTON;
  } else if (std::strcmp(name, "ReportView") == 0) {
    widget = new QListViewWnd(wnd, parent, id, x, y, width, height);
    kind = ZO_GUI::KIND_REPORT_VIEW;
  } else if (std::strcmp(name, "GridView") == 0) {
    widget = new QGridViewWnd(wnd, parent, id, x, y, width, height);
    kind = ZO_GUI::KIND_GRID_VIEW;
  } else if (std::strcmp(name, "EditBox") == 0) {
    widget = new QEditBoxWnd(wnd, parent, id, x, y, width, height);
    kind = ZO_GUI::KIND_EDIT_BOX;
  } else if (std::strcmp(name, "CheckBox") == 0) {
    widget = new QCheckBoxWnd(wnd, parent, id, x, y, width, height, text);
    kind = ZO_GUI::KIND_CHECK_BOX;
  } else if (std::strcmp(name, "ComboBox") == 0) {
    widget = new QComboBoxWnd(wnd, parent, id, x, y, width, -1);
    kind = ZO_GUI::KIND_COMBO_BOX;
  } else {
    const Qt::WindowFlags flags = windowFlagsOf(style, exStyle);
    // Style 0x1 alone makes a framed window, while 0x9 makes a child, which keeps the initial
    // KIND_CHILD and is given no title text.
    if ((style & 0x1) && !(style & 0x8)) {
      auto *framed = new QOverlappedWindow(wnd, parent, x, y, width, height, flags, text);
      addPlainParts(this, wnd, framed, style, &minWidth, &minHeight);
      widget = framed;
      kind = ZO_GUI::KIND_OVERLAPPED;
    } else {
      auto *child = new QChildWindow(wnd, parent, x, y, width, height, flags);
      addPlainParts(this, wnd, child, style, &minWidth, &minHeight);
      widget = child;
    }
  }
  // Resize and SetMinSize below reach the widget through nativeWindow, so it must be stored before
  // them.
  wnd->nativeWindow = widget;
  wnd->kind = kind;
  if (!wnd->nativeWindow) {
    wnd->guiHandler = nullptr;
    return -1;
  }
  // Only the missing side comes from the size hint: 200 by -1 with a hint of 80 by 24 becomes 200
  // by 24.
  if (width == -1 || height == -1) {
    const QSize preferred = widget->sizeHint();
    Resize(wnd, width == -1 ? preferred.width() : width, height == -1 ? preferred.height() : height);
  }
  // A minimum is applied only when both sides are known; -1 in either skips it. Scroll bars may
  // have replaced a -1 by this point.
  if (minWidth != -1 && minHeight != -1) SetMinSize(wnd, minWidth, minHeight);
  wnd->parent = parentWnd;
  wnd->guiHandler = this;
  wnd->OnCreate();
  return 0;
}

int32_t QtGuiHandler::Show(GenWnd *wnd) {
  widgetOf(wnd)->show();
  return 0;
}

int32_t QtGuiHandler::Hide(GenWnd *wnd) {
  widgetOf(wnd)->hide();
  return 0;
}

int32_t QtGuiHandler::Enable(GenWnd *wnd, bool enable) {
  widgetOf(wnd)->setEnabled(enable);
  return 0;
}

// Qt sends the widget a close event, which may be refused; the result is 0 either way.
int32_t QtGuiHandler::Close(GenWnd *wnd, int32_t) {
  widgetOf(wnd)->close();
  return 0;
}

int32_t QtGuiHandler::Scroll(GenWnd *wnd, int32_t dx, int32_t dy) {
  withPlainWindow(wnd, [&](auto &w) {
    const int sx = w.horzScrollBar ? w.horzScrollBar->value() + dx : 0;
    const int sy = w.vertScrollBar ? w.vertScrollBar->value() + dy : 0;
    w.scroll(sx, sy);
    // QWidget::scroll moves child widgets too, so the bars have to be put back in place after it.
    w.layoutScrollBars();
    w.repaint();
  });
  return 0;
}

int32_t QtGuiHandler::IsEnabled(GenWnd *wnd) { return widgetOf(wnd)->isEnabled() ? 1 : 0; }
int32_t QtGuiHandler::IsVisible(GenWnd *wnd) { return widgetOf(wnd)->isVisible() ? 1 : 0; }

int32_t QtGuiHandler::IsChecked(GenWnd *wnd) {
  auto *button = qobject_cast<QAbstractButton *>(widgetOf(wnd));
  return button && button->isChecked() ? 1 : 0;
}

int32_t QtGuiHandler::SetChecked(GenWnd *wnd, int32_t check) {
  if (auto *button = qobject_cast<QAbstractButton *>(widgetOf(wnd))) button->setChecked(check != 0);
  return 0;
}

uintptr_t QtGuiHandler::GetNativeHandle(GenWnd *wnd) { return uintptr_t(widgetOf(wnd)->winId()); }

// A null newParent makes the widget a top-level window. Qt hides a widget when its parent changes,
// so it needs Show afterwards.
int32_t QtGuiHandler::SetParent(GenWnd *wnd, GenWnd *newParent) {
  widgetOf(wnd)->setParent(widgetOf(newParent));
  return 0;
}

int32_t QtGuiHandler::GetControlId(GenWnd *wnd) {
  // Kinds outside this list, such as dialogs and grid views, give 0, so 0 does not prove that a
  // control with that id exists.
  switch (wnd->kind) {
  case ZO_GUI::KIND_COMBO_BOX:
  case ZO_GUI::KIND_EDIT_BOX:
  case ZO_GUI::KIND_CHECK_BOX:
  case ZO_GUI::KIND_REPORT_VIEW:
  case ZO_GUI::KIND_BUTTON:
  case ZO_GUI::KIND_STATIC:
    if (auto *control = dynamic_cast<QControlHost *>(widgetOf(wnd))) return control->id;
    return 0;
  default: return 0;
  }
}

int32_t QtGuiHandler::CaptureMouse(GenWnd *wnd) {
  widgetOf(wnd)->grabMouse();
  return 0;
}

int32_t QtGuiHandler::ReleaseMouse(GenWnd *wnd) {
  widgetOf(wnd)->releaseMouse();
  return 0;
}

int32_t QtGuiHandler::SetFocus(GenWnd *wnd) {
  widgetOf(wnd)->setFocus();
  return 0;
}

int32_t QtGuiHandler::SetCursor(GenWnd *wnd, ZO_GUI::CursorType cursor) {
  widgetOf(wnd)->setCursor(QCursor(cursorShapeOf(cursor)));
  return 0;
}

int32_t QtGuiHandler::SetToolTip(GenWnd *wnd, const char *text) {
  widgetOf(wnd)->setToolTip(toQString(text));
  return 0;
}

// x and y are read as well as written: they go in relative to the widget and come out as screen
// positions.
int32_t QtGuiHandler::ClientToScreen(GenWnd *wnd, int32_t *x, int32_t *y) {
  const QPoint p = widgetOf(wnd)->mapToGlobal(QPoint(*x, *y));
  *x = p.x();
  *y = p.y();
  return 0;
}

int32_t QtGuiHandler::ScreenToClient(GenWnd *wnd, int32_t *x, int32_t *y) {
  const QPoint p = widgetOf(wnd)->mapFromGlobal(QPoint(*x, *y));
  *x = p.x();
  *y = p.y();
  return 0;
}

int32_t QtGuiHandler::SetCursorPos(GenWnd *, int32_t x, int32_t y) {
  QCursor::setPos(x, y);
  return 0;
}

int32_t QtGuiHandler::GetCursorPos(GenWnd *, int32_t *x, int32_t *y) {
  const QPoint p = QCursor::pos();
  *x = p.x();
  *y = p.y();
  return 0;
}

// The static casts are unchecked and rely on kind matching the widget CreateWnd made. Buttons,
// check boxes and dialogs are among the kinds that give -1 and keep their text.
int32_t QtGuiHandler::SetText(GenWnd *wnd, const char *text) {
  QWidget *widget = widgetOf(wnd);
  switch (wnd->kind) {
  case ZO_GUI::KIND_STATIC: static_cast<QLabel *>(widget)->setText(toQString(text)); return 0;
  case ZO_GUI::KIND_EDIT_BOX: static_cast<QLineEdit *>(widget)->setText(toQString(text)); return 0;
  case ZO_GUI::KIND_OVERLAPPED:
  case ZO_GUI::KIND_CHILD: widget->setWindowTitle(toQString(text)); return 0;
  default: return -1;
  }
}

int32_t QtGuiHandler::GetText(GenWnd *wnd, char *buffer, int32_t size) {
  QWidget *widget = widgetOf(wnd);
  QString text;
  switch (wnd->kind) {
  case ZO_GUI::KIND_STATIC: text = static_cast<QLabel *>(widget)->text(); break;
  case ZO_GUI::KIND_EDIT_BOX: text = static_cast<QLineEdit *>(widget)->text(); break;
  case ZO_GUI::KIND_OVERLAPPED:
  case ZO_GUI::KIND_CHILD: text = widget->windowTitle(); break;
  // Leaves before copyToBuffer, so the caller's buffer is unchanged for such kinds.
  default: return -1;
  }
  copyToBuffer(text, buffer, size);
  return 0;
}

int32_t QtGuiHandler::Resize(GenWnd *wnd, int32_t width, int32_t height) {
  widgetOf(wnd)->resize(width, height);
  return 0;
}

int32_t QtGuiHandler::SetClientSize(GenWnd *wnd, int32_t width, int32_t height) {
  QWidget *widget = widgetOf(wnd);
  QRect geometry = widget->geometry();
  geometry.setWidth(width);
  geometry.setHeight(height);
  widget->setGeometry(geometry);
  // Qt::Tool is made of several bits that other window types share, so the whole mask is compared;
  // a Qt::Dialog window would pass a nonzero test. Equal minimum and maximum sizes stop the user
  // from resizing a tool window.
  if ((widget->windowFlags() & Qt::Tool) == Qt::Tool) {
    widget->setMinimumSize(width, height);
    widget->setMaximumSize(width, height);
  }
  return 0;
}

int32_t QtGuiHandler::SetMinSize(GenWnd *wnd, int32_t minWidth, int32_t minHeight) {
  widgetOf(wnd)->setMinimumSize(minWidth, minHeight);
  return 0;
}

int32_t QtGuiHandler::Move(GenWnd *wnd, int32_t x, int32_t y) {
  widgetOf(wnd)->move(x, y);
  return 0;
}

int32_t QtGuiHandler::SetGeometry(GenWnd *wnd, int32_t x, int32_t y, int32_t width, int32_t height) {
  QWidget *widget = widgetOf(wnd);
  widget->setGeometry(x, y, width, height);
  widget->updateGeometry();
  widget->update();
  return 0;
}

int32_t QtGuiHandler::GetWindowSize(GenWnd *wnd, int32_t *width, int32_t *height) {
  // geometry() leaves out the window frame, so this gives the same numbers as GetClientSize.
  const QRect geometry = widgetOf(wnd)->geometry();
  *width = geometry.width();
  *height = geometry.height();
  return 0;
}

int32_t QtGuiHandler::GetClientSize(GenWnd *wnd, int32_t *width, int32_t *height) {
  const QSize size = widgetOf(wnd)->size();
  *width = size.width();
  *height = size.height();
  return 0;
}

int32_t QtGuiHandler::GetWindowRect(GenWnd *wnd, int32_t *x, int32_t *y, int32_t *width, int32_t *height) {
  QWidget *widget = widgetOf(wnd);
  *x = widget->pos().x();
  *y = widget->pos().y();
  *width = widget->width();
  *height = widget->height();
  return 0;
}

int32_t QtGuiHandler::SetBackgroundColor(GenWnd *wnd, int32_t color) {
  QWidget *widget = widgetOf(wnd);
  QPalette palette = widget->palette();
  // Tested first because the value would otherwise be split into red, green and blue like a
  // colour.
  if (color == ZO_GUI::NO_COLOR) {
    palette.setBrush(QPalette::Window, QBrush(Qt::NoBrush));
  } else {
    palette.setColor(QPalette::Window,
                     QColor(ZO_GUI::colorRed(color), ZO_GUI::colorGreen(color), ZO_GUI::colorBlue(color)));
  }
  widget->setPalette(palette);
  return 0;
}

int32_t QtGuiHandler::SetTextColor(GenWnd *wnd, int32_t color) {
  QWidget *widget = widgetOf(wnd);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText,
                   QColor(ZO_GUI::colorRed(color), ZO_GUI::colorGreen(color), ZO_GUI::colorBlue(color)));
  widget->setPalette(palette);
  return 0;
}

// Both branches only queue a repaint, so nothing need have been drawn on return. A null rect means
// the whole widget and skips OnInvalidate.
int32_t QtGuiHandler::InvalidateRect(GenWnd *wnd, ZO_GUI::Rect *rect, int32_t) {
  QWidget *widget = widgetOf(wnd);
  if (!rect) {
    widget->update();
    return 0;
  }
  wnd->OnInvalidate(rect);
  widget->update(QRect(rect->x, rect->y, rect->width, rect->height));
  return 0;
}

// InvalidateRect ignores its last argument, so the 1 does not force an immediate repaint.
int32_t QtGuiHandler::Redraw(GenWnd *wnd, ZO_GUI::Rect *rect) { return InvalidateRect(wnd, rect, 1); }
