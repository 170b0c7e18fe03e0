// Helpers the Qt GUI handler's operations share: a window's widget, its
// plain-window parts, and text in and out of Qt.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

#include "frontend/genwnd_qt/wrapper_windows.h"
#include "lumo/gui/gen_wnd.h"

inline QWidget *widgetOf(const ZO_GUI::GenWnd *wnd) {
  return wnd ? static_cast<QWidget *>(wnd->nativeWindow) : nullptr;
}

// Narrow text is UTF-8; null is the empty text.
inline QString toQString(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

// Copies text into a caller's buffer cut to size - 1 bytes and
// zero-terminated; a size of 0 or less writes nothing.
void copyToBuffer(const QString &text, char *buffer, int32_t size);

// Calls f with the wrapper of a kind 0 or 1 window and returns true; returns
// false for every other kind or widget.
template <class F> bool withPlainWindow(ZO_GUI::GenWnd *wnd, F &&f) {
  if (!wnd || (wnd->kind != ZO_GUI::KIND_OVERLAPPED && wnd->kind != ZO_GUI::KIND_CHILD)) {
    return false;
  }
  QWidget *widget = widgetOf(wnd);
  if (auto *child = dynamic_cast<QChildWindow *>(widget)) {
    f(*child);
    return true;
  }
  if (auto *framed = dynamic_cast<QOverlappedWindow *>(widget)) {
    f(*framed);
    return true;
  }
  return false;
}
