// MyQtMainFrame: the hidden dialog on the GUI thread that runs the window work
// other threads post, and keeps the registry of their message loops.
#pragma once

#include <QDialog>
#include <QEvent>

#include "frontend/genwnd_qt/read_write_spin_lock.h"
#include "utils/containers/table.h"

class ExecuteCallback;
class MessageLoop;
class QThread;
class QtGuiHandler;

// Carries one ExecuteCallback to the main frame; never owns it. Its type is
// registered with Qt once, at load, asking for 27777.
class MyCustomEvent final : public QEvent {
public:
  explicit MyCustomEvent(ExecuteCallback *callback) : QEvent(eventType()), callback(callback) {}
  ~MyCustomEvent() override { callback = nullptr; }

  static QEvent::Type eventType();

  ExecuteCallback *callback;
};

// Made once by GUIHandler::InitGuiThread on the GUI thread; never shown and
// never deleted by the handler. The registry is the one part other threads
// touch: add and remove take the write side of its lock, a thread waiting in
// GUIHandler::Execute runs its loops under the read side.
class MyQtMainFrame final : public QDialog {
public:
  explicit MyQtMainFrame(QtGuiHandler *handler);

  // Runs a posted callback, then marks it done; other events go to the
  // dialog.
  bool event(QEvent *e) override;

  void addMessageLoop(MessageLoop *loop);
  // Removes the registration of the loop nearest the end; the last record
  // takes its place.
  void removeMessageLoop(MessageLoop *loop);
  // Runs, from the last record to the first, every loop registered by thread.
  void runMessageLoops(QThread *thread);

  struct LoopRecord {
    QThread *thread;
    MessageLoop *loop;
  };
  // A copy of the registry, in order, for inspection.
  LUtils::Table<LoopRecord> loopRecords();

private:
  QtGuiHandler *handler;
  ReadWriteSpinLock registryLock;
  LUtils::Table<LoopRecord> loops{100};
};
