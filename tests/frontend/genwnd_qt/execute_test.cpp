// Running window work on the GUI thread for other threads, and the registry
// of the message loops that waiting threads run.
#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "frontend/genwnd_qt/my_qt_main_frame.h"
#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "frontend/qt_loop/qt_message_loop.h"

namespace {

// Tests how the handler runs callbacks on the GUI thread for other threads, and the registry of
// message loops those threads run while they wait. A worker hands Execute a callback and blocks;
// the main test thread pumps Qt events through serveUntil, which lets the callback run there. The
// handler and its registry are shared between tests, so a test that adds loops to it also removes
// them, and some check that one record is left. Workers finish by raising a counter and calling
// wake, and are joined before their logs are read.
QtGuiHandler &handler() { return QtGuiHandler::instance(); }

// Wraps a lambda as a callback. The objects live on the caller's stack, which works because
// Execute returns after Run has finished.
struct FunctionCallback final : ExecuteCallback {
  explicit FunctionCallback(std::function<void(GUIHandler *)> f) : f(std::move(f)) {}
  void Run(GUIHandler *h) override { f(h); }
  std::function<void(GUIHandler *)> f;
};

// Runs the GUI thread's event loop until done() holds; worker threads wake it
// with wake() when their state changes.
void serveUntil(const std::function<bool()> &done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}
// The event carries no work; it gets the waiting GUI thread to test done() again. postEvent may be
// called from other threads and takes ownership of the event.
void wake() { QCoreApplication::postEvent(qApp, new QEvent(QEvent::User)); }

// Records each run: which loop ran, on which thread.
struct RecordingLoop final : MessageLoop {
  RecordingLoop(int id, std::vector<int> *log) : id(id), log(log) {}
  void Run() override {
    if (std::this_thread::get_id() != owner) wrongThread = true;
    // The log has no lock: one thread writes it, and it is read after that thread is joined. runs
    // is atomic because the GUI thread watches it meanwhile.
    log->push_back(id);
    runs++;
  }
  int id;
  std::vector<int> *log;
  // The thread that builds the object counts as its owner, so a loop has to be constructed on the
  // thread that registers it.
  std::thread::id owner = std::this_thread::get_id();
  std::atomic<int> runs{0};
  std::atomic<bool> wrongThread{false};
};

TEST(Execute, OnTheGuiThreadRunsInPlaceEvenWhenNested) {
  std::vector<int> order;
  FunctionCallback inner([&](GUIHandler *h) {
    EXPECT_EQ(h, &handler());
    order.push_back(2);
  });
  FunctionCallback outer([&](GUIHandler *h) {
    order.push_back(1);
    // Running in place gives 1, 2, 3; queueing the inner callback while this one waits for it
    // would block the GUI thread forever.
    h->Execute(&inner, 1);
    order.push_back(3);
  });
  outer.done = 7;
  inner.done = 7;
  handler().Execute(&outer, 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // A call made on the GUI thread leaves done alone, while one from a worker sets it to 1.
  EXPECT_EQ(outer.done, 7);
  EXPECT_EQ(inner.done, 7);
}

TEST(Execute, ManyThreadsRunOneAtATimeOnTheGuiThread) {
  constexpr int kThreads = 4, kCalls = 500;
  QThread *gui = QThread::currentThread();
  std::atomic<int> inFlight{0}, maxInFlight{0}, runs{0}, offGui{0}, wrongResults{0}, finished{0};

  struct Doubling final : ExecuteCallback {
    void Run(GUIHandler *) override {
      if (QThread::currentThread() != gui) (*offGui)++;
      int now = ++*inFlight;
      int seen = maxInFlight->load();
      // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends once
      // the stored maximum is at least now.
      while (now > seen && !maxInFlight->compare_exchange_weak(seen, now)) {
      }
      result = 2 * input;
      (*runs)++;
      --*inFlight;
    }
    QThread *gui;
    std::atomic<int> *inFlight, *maxInFlight, *runs, *offGui;
    int input = 0, result = 0;
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; i++) {
        Doubling call;
        call.gui = gui;
        call.inFlight = &inFlight;
        call.maxInFlight = &maxInFlight;
        call.runs = &runs;
        call.offGui = &offGui;
        // Gives each call its own input: thread 3, call 499 sends 300499 and expects 600998, so a
        // mixed-up answer is noticed.
        call.input = t * 100000 + i;
        handler().Execute(&call, 1);
        if (call.result != 2 * call.input || call.done != 1) wrongResults++;
      }
      finished++;
      wake();
    });
  }
  serveUntil([&] { return finished == kThreads; });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(runs, kThreads * kCalls);
  EXPECT_EQ(offGui, 0);
  EXPECT_EQ(maxInFlight, 1);
  EXPECT_EQ(wrongResults, 0);
}

// The callback holds the GUI thread until its caller has run its loops once,
// so every call makes at least one polling pass.
TEST(Execute, WaitingThreadsRunOnlyTheirOwnLoopsNewestFirst) {
  constexpr int kThreads = 2, kCalls = 5;
  std::atomic<int> finished{0}, callsDone{0};
  std::vector<std::vector<int>> logs(kThreads);
  std::vector<std::unique_ptr<RecordingLoop>> loops(kThreads * 3);

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      // Loop a (10t) once, loop b (10t + 1) twice: b was added last.
      auto &a = loops[t * 3] = std::make_unique<RecordingLoop>(10 * t, &logs[t]);
      auto &b = loops[t * 3 + 1] = std::make_unique<RecordingLoop>(10 * t + 1, &logs[t]);
      handler().AddMessageLoop(a.get());
      handler().AddMessageLoop(b.get());
      handler().AddMessageLoop(b.get());
      for (int i = 0; i < kCalls; i++) {
        const int before = a->runs;
        // Loop a was registered first and so runs last in a pass. Once its count has changed, both
        // runs of b are in the log too, which keeps the log in whole groups of three.
        FunctionCallback call([&](GUIHandler *) {
          while (a->runs == before) std::this_thread::yield();
        });
        handler().Execute(&call, 1);
      }
      // A removal moves the last record into the gap, which reorders the
      // others' loops: remove only once every thread is done calling.
      callsDone++;
      while (callsDone < kThreads) std::this_thread::yield();
      handler().RemoveMessageLoop(b.get());
      handler().RemoveMessageLoop(b.get());
      handler().RemoveMessageLoop(a.get());
      finished++;
      wake();
    });
  }
  serveUntil([&] { return finished == kThreads; });
  for (std::thread &t : threads) t.join();

  for (int t = 0; t < kThreads; t++) {
    SCOPED_TRACE(t);
    const std::vector<int> &log = logs[t];
    // Five calls with at least one pass of b, b, a each make 15 entries or more; thread 1 logs 11,
    // 11, 10 per pass.
    ASSERT_GE(log.size(), size_t(3 * kCalls));
    ASSERT_EQ(log.size() % 3, 0u);
    for (size_t i = 0; i < log.size(); i += 3) {
      EXPECT_EQ(log[i], 10 * t + 1);
      EXPECT_EQ(log[i + 1], 10 * t + 1);
      EXPECT_EQ(log[i + 2], 10 * t);
    }
    EXPECT_FALSE(loops[t * 3]->wrongThread);
    EXPECT_FALSE(loops[t * 3 + 1]->wrongThread);
  }
  // Only the GUI thread's own loop is left.
  EXPECT_EQ(handler().mainFrame->loopRecords().count(), 1);
}

TEST(Execute, ASecondCallerWaitsWithoutRunningItsLoops) {
  std::atomic<bool> firstRunning{false}, secondEntering{false}, firstFinished{false};
  std::atomic<int> secondLoopRunsEarly{0};
  std::atomic<int> finished{0};

  struct CheckingLoop final : MessageLoop {
    void Run() override {
      if (!firstFinished->load()) (*early)++;
    }
    std::atomic<bool> *firstFinished;
    std::atomic<int> *early;
  } secondLoop;
  secondLoop.firstFinished = &firstFinished;
  secondLoop.early = &secondLoopRunsEarly;

  std::thread first([&] {
    FunctionCallback call([&](GUIHandler *) {
      // The second thread waits for this flag, so its callback is queued behind the first, and the
      // first ends only after the second is about to call Execute.
      firstRunning = true;
      while (!secondEntering) std::this_thread::yield();
      // Give the second caller time to (wrongly) poll its loops.
      for (int i = 0; i < 2000; i++) std::this_thread::yield();
      firstFinished = true;
    });
    handler().Execute(&call, 1);
    finished++;
    wake();
  });
  std::thread second([&] {
    // Registered before the wait, so that wrong polling would have a loop to run; it is removed
    // before secondLoop goes out of scope.
    handler().AddMessageLoop(&secondLoop);
    FunctionCallback call([&](GUIHandler *) {});
    while (!firstRunning) std::this_thread::yield();
    secondEntering = true;
    handler().Execute(&call, 1);
    handler().RemoveMessageLoop(&secondLoop);
    finished++;
    wake();
  });
  serveUntil([&] { return finished == 2; });
  first.join();
  second.join();
  EXPECT_TRUE(firstFinished);
  EXPECT_EQ(secondLoopRunsEarly, 0);
}

struct NullLoop final : MessageLoop {
  void Run() override {}
};

// Registrations as (thread, loop) pairs, in registry order.
using Records = std::vector<std::pair<QThread *, MessageLoop *>>;
Records records(MyQtMainFrame &frame) {
  Records out;
  LUtils::Table<MyQtMainFrame::LoopRecord> table = frame.loopRecords();
  for (int i = 0; i < table.count(); i++) out.push_back({table[i].thread, table[i].loop});
  return out;
}

TEST(LoopRegistry, RemovalTakesTheRegistrationNearestTheEnd) {
  NullLoop a, b, c, d;
  QThread *gui = QThread::currentThread();
  {
    // Twice registered, by two threads: the later registration goes.
    MyQtMainFrame frame(&handler());
    frame.addMessageLoop(&a);
    QThread *other = nullptr;
    std::thread([&] {
      frame.addMessageLoop(&a);
      other = QThread::currentThread();
      frame.removeMessageLoop(&b); // not registered: nothing changes
    }).join();
    ASSERT_NE(other, gui);
    EXPECT_EQ(records(frame), (Records{{gui, &a}, {other, &a}}));
    // Removal looks for the loop, not for the calling thread: the GUI thread takes away the other
    // thread's later registration.
    frame.removeMessageLoop(&a);
    EXPECT_EQ(records(frame), (Records{{gui, &a}}));
  }
  {
    // Removing the first of three moves the last into its place.
    MyQtMainFrame frame(&handler());
    for (MessageLoop *loop : {(MessageLoop *)&a, (MessageLoop *)&b, (MessageLoop *)&c}) frame.addMessageLoop(loop);
    frame.removeMessageLoop(&d);
    // From a, b, c the last record fills the gap, which gives c, b and not b, c.
    frame.removeMessageLoop(&a);
    EXPECT_EQ(records(frame), (Records{{gui, &c}, {gui, &b}}));
    frame.removeMessageLoop(&b);
    EXPECT_EQ(records(frame), (Records{{gui, &c}}));
  }
}

TEST(LoopRegistry, GuiThreadServesPostedEventsThroughItsOwnLoop) {
  EXPECT_EQ(records(*handler().mainFrame), (Records{{handler().guiThread, &QtMessageLoop::instance()}}));
  EXPECT_EQ(handler().guiThread, QThread::currentThread());
}

TEST(LoopRegistry, APostedEventWithoutCallbackIsConsumed) {
  MyCustomEvent empty(nullptr);
  // sendEvent does not take ownership, so the event can sit on the stack; true means the main
  // frame handled it even with no callback to run.
  EXPECT_TRUE(QApplication::sendEvent(handler().mainFrame, &empty));
  EXPECT_EQ(MyCustomEvent::eventType(), QEvent::Type(27777));
}

TEST(ReservedSlots, DoNothingAndAnswerZero) {
  EXPECT_EQ(handler().Reserved14(1, -2, 3), 0);
  EXPECT_EQ(handler().Reserved15(99), 0);
  EXPECT_EQ(handler().Reserved38(-1, 7), 0);
  handler().Reserved64();
  EXPECT_EQ(handler().mainFrame->loopRecords().count(), 1);
}

} // namespace
