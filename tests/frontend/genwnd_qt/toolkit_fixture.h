// Shared pieces of the window-toolkit tests: a GenWnd that records what
// reaches it, a fixture that creates windows through the handler and frees
// them, and a way to answer a modal widget from the event loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "lumo/gui/gen_wnd.h"

struct TestWnd : ZO_GUI::GenWnd {
  int32_t OnCreate() override { return note("create"); }
  int32_t OnCommand(int32_t code, int32_t id) override {
    commands.emplace_back(code, id);
    return note("command");
  }
  int32_t OnInvalidate(ZO_GUI::Rect *rect) override {
    invalidated = *rect;
    if (replaceInvalid) *rect = replacement;
    return note("invalidate");
  }
  int32_t OnPaint(ZO_GUI::PaintStruct *) override { return note("paint"); }
  int32_t note(const char *what) {
    calls.emplace_back(what);
    return -1;
  }

  std::vector<std::string> calls;
  std::vector<std::pair<int32_t, int32_t>> commands;
  ZO_GUI::Rect invalidated, replacement;
  bool replaceInvalid = false;
};

class ToolkitTest : public ::testing::Test {
protected:
  QtGuiHandler &h = QtGuiHandler::instance();

  struct Spec {
    const char *className = "Window";
    TestWnd *parent = nullptr;
    uint32_t style = 0, exStyle = 0;
    int32_t id = 5;
    int32_t x = -1, y = -1, width = 120, height = 80, minWidth = -1, minHeight = -1;
    const char *text = "text";
  };

  TestWnd *make(const Spec &s) {
    wnds.push_back(std::make_unique<TestWnd>());
    TestWnd *wnd = wnds.back().get();
    std::snprintf(wnd->className, sizeof wnd->className, "%s", s.className);
    EXPECT_EQ(h.CreateWnd(wnd, s.parent, s.text, s.style, s.exStyle, s.id, s.x, s.y, s.width, s.height, s.minWidth,
                          s.minHeight),
              0);
    return wnd;
  }
  TestWnd *make(const char *className, TestWnd *parent = nullptr) {
    Spec s;
    s.className = className;
    s.parent = parent;
    return make(s);
  }

  static QWidget *widget(ZO_GUI::GenWnd *wnd) { return static_cast<QWidget *>(wnd->nativeWindow); }

  // Top-level widgets first (their children go with them), then the window
  // objects.
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QWidget *> topLevel;
    for (auto &wnd : wnds) {
      if (QWidget *w = wnd ? widget(wnd.get()) : nullptr; w && !w->parentWidget()) {
        topLevel.push_back(w);
      }
    }
    for (QWidget *w : topLevel) delete w;
    wnds.clear();
  }

  std::vector<std::unique_ptr<TestWnd>> wnds;
};

// Calls answer with the first modal widget or popup of type W once one is
// active, from the event loop of the modal call the test makes next.
template <class W> void answerWhenShown(std::function<void(W *)> answer) {
  auto *timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    W *w = qobject_cast<W *>(QApplication::activeModalWidget());
    if (!w) w = qobject_cast<W *>(QApplication::activePopupWidget());
    if (!w) return;
    timer->stop();
    timer->deleteLater();
    answer(w);
  });
  timer->start();
}
