// QEventWrapperWindow: a Qt widget that turns its Qt events into the handler
// calls of the ZO_GUI::GenWnd it stands for.
#pragma once

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include "frontend/genwnd_qt/qpaint_struct.h"
#include "frontend/genwnd_qt/qt_input.h"
#include "lumo/gui/gen_wnd.h"
#include "lumo/gui/gui_handler.h"

// A widget that reports to a GenWnd. detach() is how a destroyed window lets
// go: the widget, and every reporting widget inside it, stops reporting and
// forgets its GenWnd (whose nativeWindow is cleared), and the widget is
// deleted from the event loop. After it, no event reaches the GenWnd, so its
// owner may free it.
class QGenWndHost {
public:
  virtual ZO_GUI::GenWnd *boundGenWnd() const = 0;
  virtual void detach() = 0;

protected:
  ~QGenWndHost() = default;
  // Stops reporting without deleting the widget.
  virtual void unbind() = 0;
  static void unbindHost(QGenWndHost *host) { host->unbind(); }
};

// T is the Qt widget class (QWidget, QFrame, QDialog). Events arrive on the
// GUI thread only. Input handlers accept every event and never pass one on to
// T, so Qt does not propagate it to the parent widget; a wrapper without a GenWnd ignores input
// and paint and leaves every other event to T. The handler pointer of the
// GenWnd (GenWnd::guiHandler) supplies the scroll-bar thickness.
template <class T> class QEventWrapperWindow : public T, public QGenWndHost {
public:
  // Places the widget when the rectangle says so: position and size when both
  // are valid (size >= 1, position >= 0), else only the valid one.
  QEventWrapperWindow(ZO_GUI::GenWnd *owner, QWidget *parent, Qt::WindowFlags flags, int x, int y, int width,
                      int height)
      : T(parent, flags), genWnd(owner) {
    this->setMouseTracking(true);
    const bool sizeValid = width >= 1 && height >= 1;
    const bool posValid = x >= 0 && y >= 0;
    if (sizeValid && posValid) {
      this->setGeometry(x, y, width, height);
    } else if (sizeValid) {
      this->resize(width, height);
    } else if (posValid) {
      this->move(x, y);
    }
  }

  ZO_GUI::GenWnd *boundGenWnd() const override { return genWnd; }

  void detach() override {
    for (QWidget *child : this->template findChildren<QWidget *>()) {
      if (auto *host = dynamic_cast<QGenWndHost *>(child)) unbindHost(host);
    }
    unbind();
    this->deleteLater();
  }

  // Vertical bar along the right edge over the full height; horizontal bar
  // along the bottom, leaving the corner to a visible vertical bar.
  void layoutScrollBars() {
    if (!genWnd || !genWnd->guiHandler) return;
    const int t = genWnd->guiHandler->GetSystemMetric(genWnd, 4);
    const int w = this->width(), h = this->height();
    if (vertScrollBar) {
      vertScrollBar->setGeometry(w - t, 0, t, h);
      vertScrollBar->update();
    }
    if (horzScrollBar) {
      const bool vertShown = vertScrollBar && vertScrollBar->isVisibleTo(this);
      horzScrollBar->setGeometry(0, h - t, vertShown ? w - t : w, t);
      horzScrollBar->update();
    }
  }

  int32_t lastX = 0, lastY = 0;
  bool lastControl = false, lastShift = false;
  ZO_GUI::GenWnd *genWnd;
  QScrollBar *horzScrollBar = nullptr;
  QScrollBar *vertScrollBar = nullptr;
  int32_t horzPage = 0, vertPage = 0;
  QRegion updateRegion; // of the last paint event

protected:
  void unbind() override {
    if (genWnd && genWnd->nativeWindow == static_cast<QWidget *>(this)) genWnd->nativeWindow = nullptr;
    genWnd = nullptr;
  }

  void scrolled(int32_t bar, int value) {
    if (genWnd) genWnd->OnScroll(bar, value);
  }

  bool event(QEvent *e) override {
    if (!genWnd) return T::event(e);
    switch (e->type()) {
    case QEvent::FocusOut: genWnd->OnKillFocus(); break;
    case QEvent::Resize: {
      const QSize size = static_cast<QResizeEvent *>(e)->size();
      genWnd->OnSize(size.width(), size.height());
      layoutScrollBars();
      e->accept();
      return true;
    }
    case QEvent::Create: genWnd->OnCreate(); break;
    case QEvent::Destroy: genWnd->OnDestroy(); break;
    case QEvent::Show: genWnd->OnShow(); break;
    case QEvent::Hide: genWnd->OnHide(); break;
    case QEvent::Close:
      // The answer does not veto: the event stays accepted and the close goes
      // ahead.
      genWnd->OnClose();
      return true;
    case QEvent::WindowActivate: genWnd->OnActivate(1); break;
    case QEvent::WindowDeactivate: genWnd->OnActivate(0); break;
    default: break;
    }
    return T::event(e);
  }

  void paintEvent(QPaintEvent *e) override {
    if (!genWnd || genWnd->WantsPaint() == 0) return;
    QPainter painter(this);
    {
      QPaintStruct surface(&painter);
      updateRegion = e->region();
      if (genWnd->OnEraseBackground(&surface) && genWnd) {
        painter.fillRect(e->rect(), this->palette().brush(this->backgroundRole()));
      }
      if (genWnd) genWnd->OnPaint(&surface);
    }
    painter.end();
  }

  void mousePressEvent(QMouseEvent *e) override {
    button(e, &ZO_GUI::GenWnd::OnLButtonDown, &ZO_GUI::GenWnd::OnMButtonDown, &ZO_GUI::GenWnd::OnRButtonDown);
  }
  void mouseReleaseEvent(QMouseEvent *e) override {
    button(e, &ZO_GUI::GenWnd::OnLButtonUp, &ZO_GUI::GenWnd::OnMButtonUp, &ZO_GUI::GenWnd::OnRButtonUp);
  }
  void mouseDoubleClickEvent(QMouseEvent *e) override {
    button(e, &ZO_GUI::GenWnd::OnLButtonDblClk, &ZO_GUI::GenWnd::OnMButtonDblClk, &ZO_GUI::GenWnd::OnRButtonDblClk);
  }

  void mouseMoveEvent(QMouseEvent *e) override {
    e->accept();
    if (!genWnd) return;
    const MouseModifiers m = translateQtModifiers(int32_t(e->modifiers()));
    const QPoint p = e->position().toPoint();
    lastControl = m.control;
    lastShift = m.shift;
    genWnd->OnMouseMove(p.x(), p.y(), m.control, m.shift);
    lastX = p.x();
    lastY = p.y();
  }

  void enterEvent(QEnterEvent *) override {
    if (genWnd) genWnd->OnMouseEnter(lastX, lastY, lastControl, lastShift);
  }
  void leaveEvent(QEvent *) override {
    if (genWnd) genWnd->OnMouseLeave(lastX, lastY, lastControl, lastShift);
  }

  void wheelEvent(QWheelEvent *e) override {
    e->accept();
    if (!genWnd) return;
    const QPoint p = e->position().toPoint();
    genWnd->OnMouseWheel(e->angleDelta().y(), p.x(), p.y());
  }

  void keyPressEvent(QKeyEvent *e) override { key(e, &ZO_GUI::GenWnd::OnKeyDown); }
  void keyReleaseEvent(QKeyEvent *e) override { key(e, &ZO_GUI::GenWnd::OnKeyUp); }

private:
  using ButtonHandler = int32_t (ZO_GUI::GenWnd::*)(int32_t, int32_t, bool, bool);
  using KeyHandler = int32_t (ZO_GUI::GenWnd::*)(int32_t);

  void button(QMouseEvent *e, ButtonHandler left, ButtonHandler middle, ButtonHandler right) {
    e->accept();
    if (!genWnd) return;
    ButtonHandler handler = nullptr;
    switch (translateQtButton(int32_t(e->button()))) {
    case MouseSide::Left: handler = left; break;
    case MouseSide::Middle: handler = middle; break;
    case MouseSide::Right: handler = right; break;
    case MouseSide::None: return;
    }
    const MouseModifiers m = translateQtModifiers(int32_t(e->modifiers()));
    const QPoint p = e->position().toPoint();
    (genWnd->*handler)(p.x(), p.y(), m.control, m.shift);
  }

  void key(QKeyEvent *e, KeyHandler handler) {
    e->accept();
    int32_t code = 0;
    if (genWnd && translateQtKey(e->key(), &code, int32_t(e->modifiers()))) (genWnd->*handler)(code);
  }
};
