// The depth-first task runner and the batch tasks, as a table of cases over a
// task that records every call the runner makes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plugins/rtengine/RTEngine/image/sample_record.h"
#include "plugins/rtengine/RTEngine/tasks/environment_task.h"
#include "plugins/rtengine/RTEngine/tasks/task.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"

using namespace LUtils;

namespace {

// Logs "push", "pop" and "process(first, count)"; processBatch answers from
// a script of results, then 0.
class ScriptedTask : public SimpleTask<int> {
public:
  // Registers itself with the runner, so the order in which tasks are constructed is the order of
  // their calls in the log. The log is held by reference and must outlive the task.
  ScriptedTask(TaskRunner &runner, std::vector<std::string> &log, std::string name)
      : log_(log), name_(std::move(name)) {
    runner.addTask(this);
  }
  // Logs before calling the base, so the levels really open and close and the runner sees a
  // working task.
  void pushBatch() override {
    log_.push_back(name_ + ".push");
    SimpleTask<int>::pushBatch();
  }
  void popBatch() override {
    log_.push_back(name_ + ".pop");
    SimpleTask<int>::popBatch();
  }
  int processBatch(bool first, int *, int count) override {
    log_.push_back(name_ + ".process(" + (first ? "first" : "again") + "," + std::to_string(count) + ")");
    // Runs while the batch is being processed and before its result is taken, so a case can hand
    // on items or raise the abort flag in the middle of a pass.
    if (onProcess) onProcess();
    // Once the script is used up the answer is 0, which ends the repeated calls for this batch.
    if (results.empty()) return 0;
    const int r = results.front();
    results.erase(results.begin());
    return r;
  }
  std::vector<int> results;
  std::function<void()> onProcess;

private:
  std::vector<std::string> &log_;
  std::string name_;
};

// The run function starts with an empty log, and the whole log is compared, so an extra call fails
// a case just as a missing one does.
struct RunnerCase {
  const char *name;
  std::function<void(std::vector<std::string> &log)> run;
  std::vector<std::string> expected;
};

TEST(TaskRunner, CallsByCase) {
  const std::vector<RunnerCase> cases = {
      {"an empty runner calls nothing",
       [](std::vector<std::string> &) {
         TaskRunner runner;
         int abort = 0;
         EXPECT_EQ(runner.run(&abort, 0), 0);
       },
       {}},
      {"an idle pass opens and closes one level per task",
       [](std::vector<std::string> &log) {
         TaskRunner runner;
         ScriptedTask a(runner, log, "a"), b(runner, log, "b");
         int abort = 0;
         runner.run(&abort, 0);
         EXPECT_EQ(a.currentLevel(), 0);
       },
       {"a.push", "b.push", "a.pop", "b.pop"}},
      {"a non-zero batch is called again with first false after the level below",
       [](std::vector<std::string> &log) {
         TaskRunner runner;
         ScriptedTask a(runner, log, "a");
         a.push(7);
         a.push(8);
         // Two non-zero results give three process calls, the last answering 0. After each 1 the
         // runner opens a level below, finds it idle and closes it at once. The count stays 2, as
         // the same batch is offered again.
         a.results = {1, 1};
         int abort = 0;
         runner.run(&abort, 0);
       },
       {"a.push", "a.process(first,2)", "a.push", "a.pop", "a.process(again,2)", "a.push", "a.pop",
        "a.process(again,2)", "a.pop"}},
      {"items handed on are consumed one level deeper",
       [](std::vector<std::string> &log) {
         TaskRunner runner;
         ScriptedTask producer(runner, log, "p"), consumer(runner, log, "c");
         producer.push(1);
         // The item is pushed while the producer's batch runs, so it lands in the consumer's next
         // batch and not in the one now open.
         producer.onProcess = [&] { consumer.push(5); };
         int abort = 0;
         runner.run(&abort, 0);
       },
       // The consumer is not idle once an item waits in its next batch, so
       // its (empty) top batch runs in the same pass.
       {"p.push", "c.push", "p.process(first,1)", "c.process(first,0)", "p.push", "c.push", "c.process(first,1)",
        "p.pop", "c.pop", "p.pop", "c.pop"}},
      {"an abort leaves the levels open: no pop",
       [](std::vector<std::string> &log) {
         TaskRunner runner;
         ScriptedTask a(runner, log, "a");
         int abort = 0;
         a.push(1);
         a.results = {1};
         a.onProcess = [&] { abort = 1; };
         runner.run(&abort, 0);
         // One level was opened by the pass and one after the batch returned 1; the abort then
         // ends the run before either is closed.
         EXPECT_EQ(a.currentLevel(), 2);
       },
       {"a.push", "a.process(first,1)", "a.push"}},
  };
  for (const RunnerCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> log;
    c.run(log);
    EXPECT_EQ(log, c.expected);
  }
}

TEST(SimpleTask, IdleUntilAnItemIsHandedToItsNextBatch) {
  TaskRunner runner;
  std::vector<std::string> log;
  ScriptedTask t(runner, log, "t");
  // The levels are opened and run by hand here, without the runner, so idleness can be checked
  // between the steps.
  t.pushBatch();
  EXPECT_TRUE(t.isIdle());
  t.push(3);
  EXPECT_FALSE(t.isIdle());
  t.runTopBatch(true);
  EXPECT_FALSE(t.isIdle()); // the next batch still holds the item
  // Opens the level whose batch holds the item; running that batch is what makes the task idle.
  t.pushBatch();
  t.runTopBatch(true);
  EXPECT_TRUE(t.isIdle());
  // A closed level keeps its storage and forgets its items.
  t.popBatch();
  // Index 1 is the batch that took the item, on the level just closed.
  ASSERT_NE(t.batchAt(1), nullptr);
  EXPECT_EQ(t.batchAt(1)->items.count(), 0);
  EXPECT_GE(t.batchAt(1)->items.capacity(), 1);
  EXPECT_EQ(t.batchAt(1)->items.step(), TaskBatch<int>::kItemStep);
}

TEST(EnvironmentTask, AddsItsColourOnTheFirstCallOnly) {
  TaskRunner runner;
  // The task adds itself to the runner it is given, hence the count of 1.
  EnvironmentTask env(&runner, Color(0.5f, 0.6f, 0.7f));
  EXPECT_EQ(runner.count(), 1);
  SampleRecord sample;
  EnvironmentTaskParams item{&sample, Color(2.0f, 1.0f, 0.5f)};
  // The repeated call comes before the first one, so that a colour added by it would show in a sum
  // that is still black.
  EXPECT_EQ(env.processBatch(false, &item, 1), 0);
  EXPECT_EQ(sample.colourSum, Color(0.0f));
  EXPECT_EQ(env.processBatch(true, &item, 1), 0);
  // Item weight times environment colour per channel: 2 * 0.5, 1 * 0.6 and 0.5 * 0.7.
  EXPECT_EQ(sample.colourSum, Color(1.0f, 0.6f, 0.35f));
}

} // namespace
