// The three event-wrapper windows of plain toolkit windows: child windows,
// top-level framed windows and dialogs.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QWidget>

#include "frontend/genwnd_qt/qevent_wrapper_window.h"

// Kind 1. Its scroll bars (made by GUIHandler::CreateWnd) report through the
// two slots.
class QChildWindow : public QEventWrapperWindow<QWidget> {
  Q_OBJECT
public:
  QChildWindow(ZO_GUI::GenWnd *owner, QWidget *parent, int x, int y, int width, int height, Qt::WindowFlags flags);

public Q_SLOTS:
  void onHorzScrollbarValueChanged(int value) { scrolled(ZO_GUI::SCROLL_HORZ, value); }
  void onVertScrollbarValueChanged(int value) { scrolled(ZO_GUI::SCROLL_VERT, value); }
};

// Kind 0: a top-level framed window with a title.
class QOverlappedWindow : public QEventWrapperWindow<QFrame> {
  Q_OBJECT
public:
  QOverlappedWindow(ZO_GUI::GenWnd *owner, QWidget *parent, int x, int y, int width, int height, Qt::WindowFlags flags,
                    const char *title);

public Q_SLOTS:
  void onHorzScrollbarValueChanged(int value) { scrolled(ZO_GUI::SCROLL_HORZ, value); }
  void onVertScrollbarValueChanged(int value) { scrolled(ZO_GUI::SCROLL_VERT, value); }
};

// Kind 12: a dialog, always made without window flags and without scroll
// bars.
class QDialogWindow : public QEventWrapperWindow<QDialog> {
  Q_OBJECT
public:
  QDialogWindow(ZO_GUI::GenWnd *owner, QWidget *parent, const char *title, int x, int y, int width, int height);
};
