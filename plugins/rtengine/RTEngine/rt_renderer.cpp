// The engine renderer: its hooks, the image run and the run control.
#include "plugins/rtengine/RTEngine/rt_renderer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lumo/frame_data.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/lumo_init.h"
#include "lumo/renderer.h"
#include "lumo/scene_message.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/shading/engine_services.h"
#include "plugins/misc/base/low_discrepancy.h"
#include "plugins/rtengine/RTEngine/changes/scene_change_stream.h"
#include "plugins/rtengine/RTEngine/hub/rt_renderer_data.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/image/rt_image_output.h"
#include "plugins/rtengine/RTEngine/image/sample_record.h"
#include "plugins/rtengine/RTEngine/ray/rt_ray.h"
#include "plugins/rtengine/RTEngine/rt_engine.h"
#include "plugins/rtengine/RTEngine/rt_engine_interface.h"
#include "plugins/rtengine/RTEngine/rt_engine_state.h"
#include "plugins/rtengine/RTEngine/rt_render_thread.h"
#include "plugins/sdk/render_threads.h"
#include "utils/messages/progress_callback.h"
#include "utils/threads/atomics.h"
#include "utils/threads/thread_manager.h"

namespace {

// Why a window system that is there gave no window: the display it was
// asked for, or that none was named.
std::string noWindowReason() {
  const char *display = std::getenv("DISPLAY");
  // A variable that is set but empty counts as not set.
  if (!display || !*display) return "cannot open the engine's window (no display: DISPLAY is not set)";
  return std::string("cannot open the engine's window on display \"") + display + "\"";
}

} // namespace

namespace LUtils {

RTRenderer::RTRenderer() : data(std::make_unique<RTRendererData>(this)), statsStart(std::chrono::steady_clock::now()) {}

RTRenderer::~RTRenderer() = default;

void RTRenderer::renderBegin(LumoRenderer *core) {
  if (!core) return;
  LumoSequenceData *sd = core->getSequenceData();
  // Kept for calls that arrive without a core argument, such as setTraceDepth and
  // applySceneChanges.
  data->coreRenderer.store(core);
  data->frameBuffer = sd ? sd->frameBuffer : nullptr;
  const bool slave = sd && sd->slaveMarker;
  // A slave registers no task object of its own. The id is what the render threads later pass to
  // getRenderData.
  data->taskId = core->registerDistributedTask(slave ? nullptr : data.get());
  // Allows the missing-window warning once more, so it appears at most once per render and not for
  // every image.
  toldNoWindow = false;
}

void RTRenderer::imageBegin(LumoRenderer *core) {
  LumoSequenceData *sd = core ? core->getSequenceData() : nullptr;
  LumoFrameData *fd = core ? core->getFrameData() : nullptr;
  // Cleared before the first early return, so a failed start cannot leave the previous image's
  // result standing.
  runImageStands = 0;
  runFailure.clear();
  if (!sd || !fd) {
    runFailure = "RTEngine: the render has no sequence or frame for the engine to run on";
    return;
  }
  const Transform &toWorld = fd->camToWorld;
  RTCamera camera;
  camera.eye = toWorld.offs;
  // The view runs against the third axis: with the eye at (0, 0, 10), that axis (0, 0, 1) and a
  // focal distance of 10, the target is (0, 0, 0).
  camera.target = camera.eye - toWorld.m.f[2] * fd->focal_dist;
  camera.up = toWorld.m.f[1];
  // When the sequence offers unit information, its up direction replaces the camera's own second
  // axis.
  if (auto *units = static_cast<SequenceDataUnitsInfo *>(sd->newInterface(EXT_SDATA_UNITSINFO)))
    camera.up = units->upDirection;
  RTEngineState::instance().setCamera(camera);
  runRTEngine(sd->threadManager, &data->imageBuffer, static_cast<RayServerInterface *>(sd->rayServer), sd->progress,
              fd->img_width, fd->img_height, core);
}

int RTRenderer::isGatheringPoint(LumoContext &rc) {
  // A context that is not an engine ray, or has no sample or order behind it, yields 0. The answer
  // comes from the order and not from the current useGI, so changing the setting does not affect
  // orders already made.
  auto *ray = dynamic_cast<RTRay *>(&rc);
  const WorkOrder *order = ray && ray->sample ? ray->sample->workOrder : nullptr;
  return order ? order->useGI : 0;
}

void RTRenderer::runRTEngine(ThreadManager *threadManager, RTImageBuffer *image, RayServerInterface *rayServer,
                             ProgressCallback *progress, int width, int height, LumoRenderer *core) {
  LumoSequenceData *sd = core ? core->getSequenceData() : nullptr;
  runImageStands = 0;
  runFailure.clear();
  if (!threadManager || !image || !sd) {
    runFailure = "RTEngine: no thread manager for the engine's render threads; the engine cannot run";
    return;
  }
  // A run that cannot have the window it wants (no window system, no
  // display) shows its image in the frame buffer, as one that wants none.
  std::unique_ptr<RTRunWindow> window;
  // A slave never opens a window, whatever the setting says.
  if (!isSlave && separateWindow) {
    GUIHandler *gui = lumoGetGUIHandler();
    if (gui && openWindow) window = openWindow(this, gui, progress, image, rayServer, core, width, height);
    if (!window && !toldNoWindow) {
      toldNoWindow = true;
      MessagePlace where;
      where.pluginType = "RTEngine";
      where.parameter = "separate_window";
      const std::string text = (gui ? noWindowReason() : std::string("no window system for the engine's window")) +
                               "; the engine renders into the frame buffer, as with separate_window off";
      // The text goes in as an argument to "%s", so a percent sign in a display name is not read
      // as a format.
      if (progress) progress->msgWarning("%s\n", sceneMessage(where, text.c_str()).c_str());
    }
  }
  initLowDiscrepancyTables();
  threadManager->setLowPriority(1);
  // Without a window of its own the run shows its image in the frame buffer.
  FrameBufferImageOutput frameBufferOutput(data->frameBuffer, core);
  RTImageOutput *const previousOutput = image->output;
  // The run's own window wins, then an output that was already set, and the frame buffer serves
  // only when there is neither.
  if (window) image->output = window->output();
  else if (!image->output) image->output = &frameBufferOutput;
  image->progress = progress;
  image->setup(width, height, window ? window->window() : nullptr, threadManager, this);
  if (window) window->show();
  const int threads = renderThreadCount(sd);
  // Uses the same count that is passed to the thread manager below, so the events match the
  // threads that run.
  image->setThreadEvents(threads);
  threadManager->setLowPriority(1);
  if (progress) progress->msgInfo("Running RTEngine\n");
  // Remembered so that a stop already pending can be told from one that arrives during the run.
  const bool stoppedBefore = progress && progress->GetAbort();
  startRun();
  {
    RTRenderThread body(image, rayServer, core, this);
    // Returns when the render threads are done; body, which they all share, must exist until then.
    threadManager->run(threads, &body, progress, 0);
    // The hub and the image are stopped only after the threads have returned, and the progress
    // pointer is dropped last, as it belongs to the caller.
    stopRun();
    image->stop();
    image->progress = nullptr;
    const bool stopped = progress && progress->GetAbort();
    // Only a stop ends a client's run; on a slave the client's end does.
    if (!isSlave && !stopped)
      runFailure = "RTEngine: the engine's run ended before it was stopped (a work request failed)";
    // The image stands only if this run was stopped while running and had taken samples. With an
    // abort pending beforehand, stoppedBefore is true, the result is 0 and the frame buffer is not
    // written here.
    runImageStands = !isSlave && stopped && !stoppedBefore && image->tookSamples();
    // The image as the run left it is the frame's: into the frame buffer
    // (which the run's own window kept apart), whence the front end saves it.
    if (runImageStands && data->frameBuffer) image->showNow(frameBufferOutput);
    // Must come after showNow and before the function ends, when the frame buffer output is
    // destroyed.
    image->output = previousOutput;
    if (window) window->close();
    const int aborted = progress ? progress->GetAbort() : 0;
    if (progress) progress->msgInfo("Closing RTEngine%s\n", aborted ? " (cancelled)" : "");
  }
}

void RTRenderer::startRun() {
  data->start();
  // Loaded once into a local, so the pointer tested is the one called even if setCallback swaps it
  // in between.
  if (RTEngineCallback *c = callback.load()) c->call();
}

void RTRenderer::stopRun() { data->stop(); }

void RTRenderer::restartImage() { data->imageBuffer.requestRestart(); }

int RTRenderer::applySceneChanges(const SceneChangeStream &stream) {
  SceneChangeApplier::Target target;
  target.core = data->coreRenderer.load();
  target.engineId = engine ? engine->getInstanceId() : 0;
  LumoSequenceData *sd = target.core ? target.core->getSequenceData() : nullptr;
  target.slave = isSlave || (sd && sd->slaveMarker);
  const int applied = changes.apply(stream, target);
  // Stored even when the changes were not applied: the render threads send this index with their
  // next fetch.
  data->dataIndex.store(int(changes.dataIndex));
  // Nothing applied means no restart and no callback, so the image goes on accumulating.
  if (!applied) return 0;
  restartImage();
  if (RTEngineCallback *c = callback.load()) c->call();
  return 1;
}

void RTRenderer::setTraceDepth(int depth) {
  // The engine's own value is set in any case. The core's option follows only if a core is known
  // and has a sequence, so before the first renderBegin this is the only effect.
  atomicExchange(&traceDepth, depth);
  LumoRenderer *core = data->coreRenderer.load();
  if (LumoSequenceData *sd = core ? core->getSequenceData() : nullptr)
    atomicExchange(&sd->params.options.mtl_maxDepth, depth);
}

} // namespace LUtils
