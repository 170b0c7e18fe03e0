// The render threads of an engine run.
#include "plugins/rtengine/RTEngine/rt_render_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "lumo/distributed_task.h"
#include "lumo/frame_data.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/engine_services.h"
#include "plugins/rtengine/RTEngine/changes/scene_change_stream.h"
#include "plugins/rtengine/RTEngine/hub/le_bytes.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/packets/data_puller_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_allocator.h"
#include "plugins/rtengine/RTEngine/packets/packet_cache_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_image_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_queue_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_rays_trace_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_tracer.h"
#include "plugins/rtengine/RTEngine/rt_engine_state.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "plugins/rtengine/RTEngine/tasks/environment_task.h"
#include "plugins/rtengine/RTEngine/tasks/packet_shader_task.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"
#include "utils/messages/debug.h"
#include "utils/threads/atomics.h"

namespace LUtils {

namespace {

const Color kEnvironmentColour(0.5f, 0.6f, 0.7f);

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Copies the float's bits unchanged, so printCamera shows exact values with no decimal rounding:
// 1.0 prints as 3f800000.
uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

void printCamera(const WorkOrder &o) {
  std::printf("Position is:\n");
  std::printf("from=(%x, %x, %x)\n", bitsOf(o.eye.x), bitsOf(o.eye.y), bitsOf(o.eye.z));
  std::printf("to=(%x, %x, %x)\n", bitsOf(o.target.x), bitsOf(o.target.y), bitsOf(o.target.z));
  std::printf("up=(%x, %x, %x)\n", bitsOf(o.up.x), bitsOf(o.up.y), bitsOf(o.up.z));
  std::printf("batchIndex=%x\n", unsigned(uint64_t(o.restartCount) & 0xFFFFFFFFu));
}

// A render thread's task graph, built in the order its stages depend on and
// torn down in reverse (members are destroyed in reverse declaration order).
struct ThreadTaskGraph {
  ThreadTaskGraph(RTRenderThread &body, int threadIndex)
      : environment(&runner, kEnvironmentColour), queue(&runner), cache(&queue, &allocator),
        puller(&runner, &queue, &cache, body.imageBuffer, threadIndex),
        trace(&runner, dynamic_cast<PacketTracer *>(body.rayServer), threadIndex, &shader, &queue, &puller),
        image(&runner, body.imageBuffer, &queue, body.rtRenderer->isSlave, &allocator, body.coreRenderer, threadIndex,
              body.rtRenderer) {
    // Done in the body because shader is declared before queue and cache: only here are all
    // members constructed and their addresses ready to be used.
    shader.setup(&runner, &cache, sequenceLights(body.coreRenderer), body.coreRenderer, body.rtRenderer);
  }

  // The direct light manager of the core's sequence now; a full reload ends
  // the sequence (freeing its services) and begins it with new ones.
  static DirectLightManager *sequenceLights(LumoRenderer *core) {
    // Each link may be missing (no core, no sequence, no services); the answer is then null.
    LumoSequenceData *sd = core ? core->getSequenceData() : nullptr;
    return sd && sd->engineServices ? sd->engineServices->directLights : nullptr;
  }

  TaskRunner runner;
  EnvironmentTask environment;
  PacketAllocator allocator;
  PacketShaderTask shader;
  PacketRaysQueueTask<kPacketRays> queue;
  PacketRaysCacheTask<kPacketRays> cache;
  DataPullerTask puller;
  PacketRaysTraceTask trace;
  PacketImageTask image;
};

} // namespace

bool RTRenderThread::sceneBarrier(int *abort, int fetched, const unsigned char *data, size_t size, int threadCount) {
  CriticalSectionLocker guard(&barrierLock);
  // Tested under the lock that also covers raising the flag, so of several threads arriving with
  // changes one becomes the updater and the others take this branch.
  if (updateInProgress.load()) {
    ++waitingThreads;
    // The lock is released while this thread sleeps, as the updater has to take it again after
    // each of its own waiting steps.
    barrierLock.leave();
    while (updateInProgress.load() && atomicRead(abort) == 0) sleepMs(kBarrierStepMs);
    barrierLock.enter();
    --waitingThreads;
    // True whatever this thread had fetched: its work order may belong to the scene before the
    // update and is dropped.
    return true;
  }
  // Data of exactly WorkOrder::kBytes is an order without changes; only longer data starts an
  // update.
  if (fetched != kRenderDataReady || !data || size <= size_t(WorkOrder::kBytes)) return false;
  updateInProgress.store(1);
  ++waitingThreads;
  // The updater has counted itself, so with 4 threads it waits for 3 more. A thread still
  // rendering arrives after its order is done, which keeps the scene unchanged under it. An abort
  // ends the wait, and then nothing is applied.
  while (waitingThreads.load() < threadCount && atomicRead(abort) == 0) {
    barrierLock.leave();
    sleepMs(1);
    barrierLock.enter();
  }
  if (atomicRead(abort) == 0) {
    // The stream is the peer's: checked whole before anything is replayed;
    // a bad one is dropped, and the threads fetch again.
    SceneChangeStream stream;
    // The operands run in order: a stream that fails to inflate never reaches the renderer, and
    // the restart follows only when the changes were applied.
    if (stream.inflate(data + kChangeLengthOffset, size - kChangeLengthOffset) && rtRenderer &&
        rtRenderer->applySceneChanges(stream))
      rtRenderer->restartImage();
  }
  // Lowered after the replay is over; this is what the held threads poll for, so they leave with
  // the changed scene in place.
  updateInProgress.store(0);
  --waitingThreads;
  return true;
}

void RTRenderThread::threadProc(int *abort, int *result, int threadIndex, int threadCount) {
  // Built once per thread and reused for every order of the run; it ends with this function.
  ThreadTaskGraph graph(*this, threadIndex);
  startLock.enter();
  *result = 0;
  startLock.leave();
  LumoSequenceData *sd = coreRenderer ? coreRenderer->getSequenceData() : nullptr;
  const bool slave = sd && sd->slaveMarker;
  RTRendererData *hub = rtRenderer ? rtRenderer->data.get() : nullptr;
  // A slave renders only what its client hands out.
  if (slave && hub) hub->distributedMode.store(1);
  // The slave test has to come first: a slave's mode was just set to 1, which would otherwise stop
  // it from fetching.
  const bool fetches = slave || !hub || hub->distributedMode.load() == 0;

  while (atomicRead(abort) == 0) {
    // In distributed mode the threads on the client's side render nothing. They idle at the poll
    // delay, and thread 0 alone merges what the clients delivered.
    if (!fetches) {
      sleepMs(RTEngineState::instance().pollDelay());
      if (threadIndex == 0 && !slave && hub && hub->distributedMode.load() && imageBuffer) imageBuffer->mergeClients();
      continue;
    }
    const unsigned char requester[kRequesterBytes] = {};
    void *buffer = nullptr;
    int size = 0;
    int fetched = kRenderDataLater;
    for (;;) {
      // Inside the retry loop, so a slave goes on sharing its samples while no new order is ready
      // for it.
      if (rtRenderer && rtRenderer->isSlave && hub && hub->distributedMode.load() && imageBuffer)
        imageBuffer->shareSamples();
      LumoFrameData *fd = coreRenderer ? coreRenderer->getFrameData() : nullptr;
      // The frame is looked up again on each try. Without a core the result is
      // kRenderDataInactive, which ends the run below.
      fetched = coreRenderer ? coreRenderer->getRenderData(requester, hub ? hub->taskId : 0,
                                                          hub ? hub->dataIndex.load() : 0, 0,
                                                          fd ? fd->currentFrame : 0, &buffer, &size)
                             : kRenderDataInactive;
      // Only "later" is retried. An abort also leaves the loop, since otherwise a thread without
      // work would never see it.
      if (fetched != kRenderDataLater || atomicRead(abort) != 0) break;
      sleepMs(RTEngineState::instance().pollDelay());
    }
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    // A negative size becomes 0, so it cannot turn into a huge length in the comparisons that
    // follow.
    const size_t length = size > 0 ? size_t(size) : 0;
    // Called before the result is looked at, so a thread whose fetch brought no data is held
    // during an update too.
    const bool updated = sceneBarrier(abort, fetched, bytes, length, threadCount);
    // Every thread passes the barrier after an update: each takes the
    // sequence's services afresh.
    if (updated) graph.shader.lights = ThreadTaskGraph::sequenceLights(coreRenderer);
    // Ready data longer than an order always comes back from the barrier as updated, so what is
    // rendered here is exactly WorkOrder::kBytes long.
    if (fetched == kRenderDataReady && bytes && length >= size_t(WorkOrder::kBytes) && !updated &&
        atomicRead(abort) == 0) {
      WorkOrder order = WorkOrder::read(bytes);
      // A slave's orders come from its client over the network.
      order.sampleCount = std::min(order.sampleCount, kMaxOrderSamples);
      try {
        if (hub && hub->distributedMode.load()) {
          // In distributed mode this process's camera replaces the order's. All three vectors come
          // from one locked copy, so they belong to the same view.
          const RTCamera camera = RTEngineState::instance().camera();
          order.eye = camera.eye;
          order.target = camera.target;
          order.up = camera.up;
        }
        // An order enters the graph at its image stage; the runner then works on it with the
        // shared abort flag in hand.
        graph.image.push(order);
        graph.runner.run(abort, 0);
      } catch (const std::exception &) {
        // An exception costs only this order: its camera is printed and the thread goes on to the
        // next fetch.
        printCamera(order);
      } catch (...) {
        printCamera(order);
      }
    }
    // The buffer is this thread's to release, on each pass, whether or not the order was rendered;
    // freeing null does nothing.
    std::free(buffer);
    // "Later" gets here only together with an abort, which the outer loop handles. Other codes
    // mean that no more data will come.
    if (fetched != kRenderDataReady && fetched != kRenderDataLater) {
      debugPrintf("[RTRenderThread::threadProc] Exitting loop; getRenderData() returned %i\n", fetched);
      // The flag is shared, so one failed fetch also ends the other threads, including those
      // waiting at the barrier.
      atomicExchange(abort, 1);
      break;
    }
  }
  // Both ways out of the loop pass here, so a failed fetch logs this message after its own.
  debugPrintf("[RTRenderThread::threadProc] Exitting loop because of abort\n");
}

} // namespace LUtils
