// The depth-first task runner.
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"

#include "plugins/rtengine/RTEngine/tasks/task.h"
#include "utils/threads/atomics.h"

namespace LUtils {

int TaskRunner::run(const int *abort, int depth) {
  const int n = tasks.count();
  for (int i = 0; i < n; ++i) tasks[i]->pushBatch();
  bool first = true;
  for (;;) {
    if (atomicRead(abort) != 0 || n == 0) break;
    for (int i = 0; i < n; ++i)
      if (!tasks[i]->isIdle()) tasks[i]->runTopBatch(first);
    // Every task is asked: asking may move work along (the data puller).
    bool allIdle = true;
    for (int i = 0; i < n; ++i) allIdle = tasks[i]->isIdle() && allIdle;
    if (allIdle) break;
    run(abort, depth + 1);
    first = false;
  }
  if (atomicRead(abort) == 0 && n > 0)
    for (int i = 0; i < n; ++i) tasks[i]->popBatch();
  return 0;
}

} // namespace LUtils
