// The Qt GUI handler's object, its reserved slots and the execution of window
// work on the GUI thread for other threads.
#include "frontend/genwnd_qt/qt_gui_handler.h"

#include <QCoreApplication>
#include <QThread>

#include <thread>

#include "frontend/genwnd_qt/my_qt_main_frame.h"
#include "frontend/genwnd_qt/qevent_wrapper_window.h"
#include "frontend/qt_loop/qt_message_loop.h"
#include "lumo/gui/gen_wnd.h"

namespace {
QtGuiHandler theHandler;
}

QtGuiHandler &QtGuiHandler::instance() { return theHandler; }

void QtGuiHandler::Execute(ExecuteCallback *callback, int32_t) {
  QThread *self = QThread::currentThread();
  if (self == guiThread) {
    callback->Run(this);
    return;
  }
  auto *event = new MyCustomEvent(callback);
  callback->done.store(0, std::memory_order_relaxed);
  lock.enter();
  QCoreApplication::postEvent(mainFrame, event);
  std::this_thread::yield();
  while (callback->done.load(std::memory_order_acquire) == 0) {
    std::this_thread::yield();
    mainFrame->runMessageLoops(self);
  }
  lock.leave();
}

void QtGuiHandler::AddMessageLoop(MessageLoop *loop) { mainFrame->addMessageLoop(loop); }

void QtGuiHandler::RemoveMessageLoop(MessageLoop *loop) { mainFrame->removeMessageLoop(loop); }

bool QtGuiHandler::InitGuiThread(int32_t) {
  lock.enter();
  // The core is started anew on the same GUI thread: the main frame and its
  // registry of message loops stay as they are.
  if (mainFrame && guiThread == QThread::currentThread()) {
    lock.leave();
    return true;
  }
  guiThread = QThread::currentThread();
  mainFrame = new MyQtMainFrame(this);
  mainFrame->addMessageLoop(&QtMessageLoop::instance());
  lock.leave();
  return true;
}

int32_t QtGuiHandler::DestroyWnd(GenWnd *wnd) {
  wnd->kind = ZO_GUI::KIND_DESTROYED;
  // The owner frees the GenWnd next: its widget must stop reporting to it.
  if (auto *host = dynamic_cast<QGenWndHost *>(static_cast<QWidget *>(wnd->nativeWindow))) {
    host->detach();
  }
  return 0;
}
