// RTRenderer: the real-time engine's global light manager, installed in the
// sequence data. It answers the lighting queries trivially and runs the
// engine in imageBegin: one call is one interactive run, which ends when the
// render is aborted.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "lumo/render_interfaces.h"
#include "plugins/rtengine/RTEngine/changes/scene_change_applier.h"
#include "utils/threads/locks.h"

class GUIHandler;

namespace LUtils {

class LumoRenderer;
class ProgressCallback;
class RayServerInterface;
class RTEngine;
class RTEngineCallback;
class RTImageBuffer;
class RTImageOutput;
class RTRenderer;
class SceneChangeStream;
class RTRendererData;
class ThreadManager;

// A run's own preview window as the run sees it: a native window made on the
// GUI handler, the output that shows the image there, shown once the image
// buffer is set up and closed when the render threads have left; deleting
// it frees what is left.
class RTRunWindow {
public:
  virtual ~RTRunWindow() = default;
  // What the image buffer keeps as its window.
  virtual void *window() = 0;
  virtual RTImageOutput *output() = 0;
  virtual void show() = 0;
  // Takes the native window down, then leaves the image buffer.
  virtual void close() = 0;
};

// Makes the run's window of width x height for the image; null when no
// native window could be made.
using RTRunWindowOpener = std::unique_ptr<RTRunWindow> (*)(RTRenderer *renderer, GUIHandler *gui,
                                                           ProgressCallback *progress, RTImageBuffer *image,
                                                           RayServerInterface *rayServer, LumoRenderer *core,
                                                           int width, int height);

// The hooks run on the core's sequence thread; imageBegin blocks there in
// the thread manager while the render threads run. The settings are written
// by the sequence hook (parameter caching) and by RTEngineInterface calls
// from any thread, which store them atomically; the engine's threads read
// them atomically on their next pass.
class RTRenderer : public LumoGlobalLightManager {
public:
  RTRenderer();
  ~RTRenderer() override;
  RTRenderer(const RTRenderer &) = delete;
  RTRenderer &operator=(const RTRenderer &) = delete;

  // Registers the render-data hub with the core renderer (nothing on a
  // slave) and keeps the renderer and its frame buffer in it.
  void renderBegin(LumoRenderer *core) override;
  // Takes the frame's camera as the process camera (the units' up direction
  // when the sequence offers one) and runs the engine.
  void imageBegin(LumoRenderer *core) override;
  Color evalLight(LumoContext &, BRDFSampler &) override { return Color(0.0f); }
  Color evalDiffuse(LumoContext &) override { return Color(0.0f); }
  // The useGI of the work order of the context's sample (an engine ray);
  // 0 for any other context.
  int isGatheringPoint(LumoContext &rc) override;
  Color getRayContribution(LumoContext &) override { return Color(1.0f); }
  // The last run's image stands when the run took samples and did not
  // fail: its stop by the user (or the host) ends it as the frame's image.
  int imageStandsWhenStopped(LumoRenderer *) override { return runImageStands; }
  // Why the last image had no run, or a run that ended before it was
  // stopped (a work request failed); null when it ran until its stop.
  const char *imageFailure(LumoRenderer *) override { return runFailure.empty() ? nullptr : runFailure.c_str(); }

  // One run of width x height: the image buffer, the render threads on the
  // thread manager, until every thread has left.
  void runRTEngine(ThreadManager *threadManager, RTImageBuffer *image, RayServerInterface *rayServer,
                   ProgressCallback *progress, int width, int height, LumoRenderer *core);
  // The hub becomes active, then the callback is told.
  void startRun();
  void stopRun();
  // Asks the image buffer for a fresh progressive image.
  void restartImage();
  // Also the sequence's maximum trace depth once the hub knows the renderer.
  void setTraceDepth(int depth);
  // Replays a checked stream into the scene; 1 when it closed a batch, which
  // was then applied, the image restarted and the callback told. One render
  // thread at a time, the others held at the barrier.
  int applySceneChanges(const SceneChangeStream &stream);

  std::unique_ptr<RTRendererData> data;
  // The rays-per-second figure of the status line, guarded by statsLock;
  // times in microseconds since statsStart.
  std::chrono::steady_clock::time_point statsStart;
  SpinCriticalSection statsLock;
  double statsLastTime = 0.0;
  double raysPerSecond = 0.0;
  uint64_t statsLastRays = 0;
  uint8_t statsStarted = 0;

  uint8_t isSlave = 0;
  int separateWindow = 1;
  // Opens the run's own window (separateWindow on a client): the preview
  // window of the window part (openRTRunWindow, rt_window.h), which the
  // plug-in installs, so that the rest of the engine links without a window
  // system. A run that cannot have its window (no opener, no GUI handler,
  // no display) goes on without it, into the frame buffer, and says so once
  // a render.
  RTRunWindowOpener openWindow = nullptr;
  // The engine settings, bound to the plug-in's parameters.
  int traceDepth = 5;
  int useGI = 1;
  int bundleSize = 128;
  int samplesPerPixel = 1;
  int coherentTracing = 0;
  std::atomic<RTEngineCallback *> callback{nullptr};
  RTEngine *engine = nullptr;
  SceneChangeApplier changes;
  // Set by imageBegin and runRTEngine for each image.
  int runImageStands = 0;
  std::string runFailure;
  // The render has been told that its run has no window of its own.
  bool toldNoWindow = false;
};

} // namespace LUtils
