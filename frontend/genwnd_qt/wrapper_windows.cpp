// Construction of the three event-wrapper windows.
#include "frontend/genwnd_qt/wrapper_windows.h"

namespace {
// Passes each window's owner, parent, position and size to the shared wrapper base, then sets the
// title of framed windows and dialogs; a null title becomes the empty text, and child windows are
// given none.
QString titleText(const char *title) { return title ? QString::fromUtf8(title) : QString(); }
} // namespace

QChildWindow::QChildWindow(ZO_GUI::GenWnd *owner, QWidget *parent, int x, int y, int width, int height,
                           Qt::WindowFlags flags)
    : QEventWrapperWindow<QWidget>(owner, parent, flags, x, y, width, height) {}

QOverlappedWindow::QOverlappedWindow(ZO_GUI::GenWnd *owner, QWidget *parent, int x, int y, int width, int height,
                                     Qt::WindowFlags flags, const char *title)
    : QEventWrapperWindow<QFrame>(owner, parent, flags, x, y, width, height) {
  setWindowTitle(titleText(title));
}

// The flags are fixed here, so the style bits given to CreateWnd do not reach a dialog.
QDialogWindow::QDialogWindow(ZO_GUI::GenWnd *owner, QWidget *parent, const char *title, int x, int y, int width,
                             int height)
    : QEventWrapperWindow<QDialog>(owner, parent, Qt::WindowFlags(), x, y, width, height) {
  setWindowTitle(titleText(title));
}
