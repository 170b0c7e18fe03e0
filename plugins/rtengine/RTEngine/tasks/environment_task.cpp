// The constant-colour environment task.
#include "plugins/rtengine/RTEngine/tasks/environment_task.h"

#include "plugins/rtengine/RTEngine/image/sample_record.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"

namespace LUtils {

// Each item adds its weight times the constant colour directly to its sample's sum; items without
// a sample and calls with first unset add nothing, and no rays are spawned.
EnvironmentTask::EnvironmentTask(TaskRunner *runner, const Color &c) : colour(c) {
  if (runner) runner->addTask(this);
}

int EnvironmentTask::processBatch(bool first, EnvironmentTaskParams *items, int count) {
  if (!first) return 0;
  for (int i = 0; i < count; ++i)
    if (items[i].sample) items[i].sample->colourSum += colour * items[i].weight;
  return 0;
}

} // namespace LUtils
