// TaskRunner: runs the tasks of one render thread depth first.
#pragma once

#include "utils/containers/table.h"

namespace LUtils {

class Task;

// Holds the tasks in registration order and does not own them: the render
// thread makes runner and tasks and destroys the tasks first. One thread.
class TaskRunner {
public:
  static constexpr int kTaskStep = 100;

  TaskRunner() : tasks(kTaskStep) {}

  void addTask(Task *task) { tasks.append(task); }
  // Runs every task until all are idle or *abort (the render thread's abort
  // word) becomes non-zero; depth is the recursion level, 0 from the caller.
  // Every level it opens is closed again, unless the run was aborted: then
  // the levels stay open and the render thread destroys the tasks. The
  // result carries no meaning.
  int run(const int *abort, int depth);

  int count() const { return tasks.count(); }

private:
  Table<Task *> tasks;
};

} // namespace LUtils
