// BuildTasks: every spawned task and every loop index runs exactly once on
// any thread count, also in loops that loop bodies open and when the idle
// threads have gone to sleep between one piece of work and the next, and a
// failure is rethrown after the rest.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

#include "core/src/raytrace/build_tasks.h"
#include "utils/threads/thread_manager.h"

using namespace LUtils;

namespace {

struct Manager {
  ThreadManager *tm = newThreadManager();
  ~Manager() { deleteThreadManager(tm); }
};

// A binary tree of tasks `depth` deep; every node runs a loop of `width`
// indices and counts them into its own slots.
void spawnTree(BuildTasks &tasks, std::vector<std::atomic<int>> &hits, size_t node, int depth, size_t width) {
  tasks.parallelFor(width, [&, node](size_t i) { hits[node * width + i]++; });
  if (depth == 0) return;
  for (size_t child : {2 * node + 1, 2 * node + 2})
    tasks.spawn([&tasks, &hits, child, depth, width] { spawnTree(tasks, hits, child, depth - 1, width); });
}

} // namespace

TEST(BuildTasks, EveryTaskAndLoopIndexRunsOnceOnAnyThreadCount) {
  Manager m;
  struct Case {
    int depth;
    size_t width;
  } cases[] = {{0, 1}, {0, 1000}, {3, 0}, {6, 5}, {9, 64}};
  for (const Case &c : cases)
    for (int threads : {1, 2, 3, 8}) {
      const size_t nodes = (size_t(1) << (c.depth + 1)) - 1;
      std::vector<std::atomic<int>> hits(nodes * c.width);
      BuildTasks tasks(threads, m.tm, nullptr);
      tasks.run([&] { spawnTree(tasks, hits, 0, c.depth, c.width); });
      int wrong = 0;
      for (auto &h : hits) wrong += h.load() != 1;
      EXPECT_EQ(wrong, 0) << c.depth << " " << c.width << " " << threads;
    }
}

// Loops opened inside loop bodies, three deep and beside tasks that open
// loops too: every index of every loop runs once, and a failure in an inner
// body reaches the run's caller, after which the tasks work as before.
TEST(BuildTasks, LoopsInsideLoopBodiesRunEveryIndexOnce) {
  Manager m;
  constexpr size_t kOuter = 6, kMiddle = 5, kInner = 300;
  for (int threads : {1, 2, 8}) {
    std::vector<std::atomic<int>> hits(kOuter * kMiddle * kInner), taskHits(kOuter * kInner);
    BuildTasks tasks(threads, m.tm, nullptr);
    tasks.run([&] {
      for (size_t t = 0; t < kOuter; t++)
        tasks.spawn([&, t] { tasks.parallelFor(kInner, [&, t](size_t i) { taskHits[t * kInner + i]++; }); });
      tasks.parallelFor(kOuter, [&](size_t a) {
        tasks.parallelFor(kMiddle, [&, a](size_t b) {
          tasks.parallelFor(kInner, [&, a, b](size_t c) { hits[(a * kMiddle + b) * kInner + c]++; });
        });
      });
    });
    int wrong = 0;
    for (auto &h : hits) wrong += h.load() != 1;
    for (auto &h : taskHits) wrong += h.load() != 1;
    EXPECT_EQ(wrong, 0) << threads;

    auto failing = [&] {
      tasks.run([&] {
        tasks.parallelFor(kOuter, [&](size_t a) {
          tasks.parallelFor(kInner, [&, a](size_t c) {
            if (a == 3 && c == 100) throw std::runtime_error("inner");
          });
        });
      });
    };
    EXPECT_THROW(failing(), std::runtime_error) << threads;
    // and the tasks run on as before
    std::atomic<int> after{0};
    tasks.run([&] { tasks.parallelFor(kOuter, [&](size_t) { tasks.parallelFor(kInner, [&](size_t) { after++; }); }); });
    EXPECT_EQ(after.load(), int(kOuter * kInner)) << threads;
  }
}

// One task at a time, each queued by the one before only after its loop:
// between them every other thread finds nothing and waits, and must come
// back for the next loop and leave once the chain ends (the test hangs if
// the end does not wake them).
TEST(BuildTasks, IdleThreadsComeBackForLaterWorkAndLeaveAtTheEnd) {
  Manager m;
  constexpr int kLinks = 300;
  constexpr size_t kWidth = 40;
  for (int threads : {2, 8}) {
    std::vector<std::atomic<int>> hits(kLinks * kWidth);
    BuildTasks tasks(threads, m.tm, nullptr);
    std::function<void(int)> link = [&](int k) {
      tasks.parallelFor(kWidth, [&, k](size_t i) { hits[size_t(k) * kWidth + i]++; });
      if (k + 1 < kLinks) {
        tasks.spawn([&link, k] { link(k + 1); });
        return;
      }
      // The last link works on alone long enough for the others to be
      // asleep when the run ends.
      volatile double x = 0;
      for (int i = 0; i < 20000000; i++) x = x + 1e-9;
    };
    tasks.run([&] { link(0); });
    int wrong = 0;
    for (auto &h : hits) wrong += h.load() != 1;
    EXPECT_EQ(wrong, 0) << threads;
  }
}

TEST(BuildTasks, AFailingTaskIsRethrownAfterTheOthersFinish) {
  Manager m;
  for (int threads : {1, 4}) {
    std::atomic<int> done{0};
    BuildTasks tasks(threads, m.tm, nullptr);
    auto run = [&] {
      tasks.run([&] {
        for (int k = 0; k < 50; k++)
          tasks.spawn([&, k] {
            if (k == 17) throw std::runtime_error("task 17");
            tasks.parallelFor(10, [&](size_t) { done++; });
          });
      });
    };
    EXPECT_THROW(run(), std::runtime_error) << threads;
    EXPECT_EQ(done.load(), 49 * 10) << threads;
  }
}

// A build runs its phases as runs inside the first task of one run: each
// phase returns only once everything it spawned is done, also when its last
// task works on long enough for the phase's own thread to fall asleep (the
// test hangs if the end of the phase does not wake it).
TEST(BuildTasks, EachPhaseOfARunFinishesBeforeTheNextBegins) {
  Manager m;
  constexpr int kPhases = 12, kTasks = 30;
  for (int threads : {1, 2, 8}) {
    std::vector<std::atomic<int>> hits(kPhases * kTasks);
    int unfinished = 0; // tasks of the phase before found not yet run
    BuildTasks tasks(threads, m.tm, nullptr);
    tasks.run([&] {
      for (int p = 0; p < kPhases; p++) {
        if (p > 0)
          for (int k = 0; k < kTasks; k++) unfinished += hits[size_t((p - 1) * kTasks + k)].load() != 1;
        tasks.run([&, p] {
          for (int k = 0; k < kTasks; k++)
            tasks.spawn([&, p, k] {
              tasks.parallelFor(8, [](size_t) {});
              if (p == kPhases / 2 && k == kTasks - 1) {
                volatile double x = 0;
                for (int i = 0; i < 20000000; i++) x = x + 1e-9;
              }
              hits[size_t(p * kTasks + k)]++;
            });
        });
      }
    });
    int wrong = 0;
    for (auto &h : hits) wrong += h.load() != 1;
    EXPECT_EQ(wrong, 0) << threads;
    EXPECT_EQ(unfinished, 0) << threads;
  }
}

// A phase whose task fails throws once its other tasks are done, and the run
// throws it on.
TEST(BuildTasks, AFailingPhaseThrowsAfterItsOtherTasksAndSoDoesItsRun) {
  Manager m;
  for (int threads : {1, 4}) {
    std::atomic<int> done{0};
    int doneWhenThrown = -1;
    BuildTasks tasks(threads, m.tm, nullptr);
    auto run = [&] {
      tasks.run([&] {
        try {
          tasks.run([&] {
            for (int k = 0; k < 50; k++)
              tasks.spawn([&, k] {
                if (k == 17) throw std::runtime_error("task 17");
                tasks.parallelFor(10, [&](size_t) { done++; });
              });
          });
        } catch (const std::runtime_error &) {
          doneWhenThrown = done.load();
          throw;
        }
      });
    };
    EXPECT_THROW(run(), std::runtime_error) << threads;
    EXPECT_EQ(doneWhenThrown, 49 * 10) << threads;
  }
}
