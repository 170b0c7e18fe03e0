// The render threads of an engine run.
#include "plugins/rtengine/RTEngine/rt_render_thread.h"

#include <chrono>
#include <thread>

#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/rt_engine_state.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "utils/messages/debug.h"
#include "utils/threads/atomics.h"

namespace LUtils {

void RTRenderThread::threadProc(int *abort, int *result, int, int) {
  startLock.enter();
  *result = 0;
  startLock.leave();
  LumoSequenceData *sd = coreRenderer ? coreRenderer->getSequenceData() : nullptr;
  // A slave renders only what its client hands out.
  if (sd && sd->slaveMarker) rtRenderer->data->distributedMode.store(1);
  while (atomicRead(abort) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(RTEngineState::instance().pollDelay()));
  debugPrintf("[RTRenderThread::threadProc] Exitting loop because of abort\n");
}

} // namespace LUtils
