// The main frame: delivery of posted window work and the message-loop
// registry of waiting threads.
#include "frontend/genwnd_qt/my_qt_main_frame.h"

#include <QThread>

#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "lumo/gui/execute_callback.h"
#include "lumo/gui/message_loop.h"

namespace {
// Runs window work posted by other threads on the GUI thread, and keeps a locked list of which
// thread registered which message loop. Posted work arrives as a MyCustomEvent, is run with the
// handler and then flagged done for the waiting thread. Qt may assign a number other than the one
// requested, so events are compared with this value.
const QEvent::Type theCustomEventType = QEvent::Type(QEvent::registerEventType(27777));
}

QEvent::Type MyCustomEvent::eventType() { return theCustomEventType; }

MyQtMainFrame::MyQtMainFrame(QtGuiHandler *handler) : QDialog(nullptr, Qt::WindowFlags()), handler(handler) {}

bool MyQtMainFrame::event(QEvent *e) {
  if (e->type() != theCustomEventType) return QDialog::event(e);
  ExecuteCallback *callback = static_cast<MyCustomEvent *>(e)->callback;
  if (callback) {
    callback->Run(handler);
    // After Run: the waiting thread reads every result once it sees done.
    callback->done.store(1, std::memory_order_release);
  }
  return true;
}

void MyQtMainFrame::addMessageLoop(MessageLoop *loop) {
  LoopRecord record{QThread::currentThread(), loop};
  registryLock.lockWrite();
  loops.append(record);
  registryLock.unlockWrite();
}

void MyQtMainFrame::removeMessageLoop(MessageLoop *loop) {
  registryLock.lockWrite();
  for (int i = loops.count() - 1; i >= 0; i--) {
    if (loops[i].loop != loop) continue;
    // Order is not kept: removing A from A, B, C leaves C, B.
    loops[i] = loops[loops.count() - 1];
    loops.setCount(loops.count() - 1, false);
    break;
  }
  registryLock.unlockWrite();
}

void MyQtMainFrame::runMessageLoops(QThread *thread) {
  registryLock.lockRead();
  for (int i = loops.count() - 1; i >= 0; i--) {
    // The read lock stays held during Run, so adding or removing a loop waits until this pass
    // ends.
    if (loops[i].thread == thread) loops[i].loop->Run();
  }
  registryLock.unlockRead();
}

LUtils::Table<MyQtMainFrame::LoopRecord> MyQtMainFrame::loopRecords() {
  registryLock.lockRead();
  LUtils::Table<LoopRecord> copy(loops);
  registryLock.unlockRead();
  return copy;
}
