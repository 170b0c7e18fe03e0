// EnvironmentTask: adds a constant colour, weighted per item, to the colour
// sums of samples.
#pragma once

#include "plugins/rtengine/RTEngine/tasks/task.h"
#include "utils/math/color.h"

namespace LUtils {

struct SampleRecord;
class TaskRunner;

struct EnvironmentTaskParams {
  SampleRecord *sample = nullptr;
  Color weight{0.0f};
};

// Registers with its runner when made; the render thread gives it the
// colour (0.5, 0.6, 0.7).
class EnvironmentTask : public SimpleTask<EnvironmentTaskParams> {
public:
  EnvironmentTask(TaskRunner *runner, const Color &colour);
  int processBatch(bool first, EnvironmentTaskParams *items, int count) override;

  Color colour;
};

} // namespace LUtils
