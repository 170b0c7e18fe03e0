// AdvancedPluginRenderer: the front end's renderer. It owns its plug-in
// manager, scene, thread manager and sequence and frame data, runs a whole
// frame sequence on a worker thread, and hooks the environment of missed
// rays, the depth channel and object exclusion into the core's tracing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "frontend/pluginmanager/advanced_plugin_manager.h"
#include "frontend/renderer/sequence_data.h"
#include "lumo/lumo_scene.h"
#include "lumo/plugin_renderer.h"
#include "utils/threads/thread_manager.h"

namespace TmkLumoCore {

// What render() does for the thread that waits on the render: a pump called
// between its looks at the render thread, or null to only yield. The source
// is asked once per render, on the waiting thread. This library stays free of
// any toolkit; the Qt side installs a source that serves the application's
// events when the waiting thread runs the application
// (frontend/renderer/qt_render_event_pump.h).
using RenderEventPump = void (*)();
using RenderEventPumpSource = RenderEventPump (*)();
void setRenderEventPumpSource(RenderEventPumpSource source);

// render is called on the caller's thread (the GUI thread from Python); the
// sequence and every set-up operation run on one worker of the thread
// manager; the ray hooks run on all render threads at once and keep no state
// of their own. Subclasses replace the set-up and sequence steps.
class AdvancedPluginRenderer : public LUtils::LumoPluginRenderer, public LUtils::AdvancedPluginManager {
public:
  // Runs the renderer's sequence on a worker and raises `finished` after.
  class RenderThread : public LUtils::ThreadProcedure {
  public:
    int run(void *argument) override;
    std::atomic<bool> finished{false};
  };

  AdvancedPluginRenderer();
  ~AdvancedPluginRenderer() override;

  using LUtils::AdvancedPluginManager::getPluginManager;

  void resetResult(LUtils::LumoContext &rc) override;
  void shadeEnvironment(LUtils::LumoContext &rc) override;
  void setDefaultRenderChannels(LUtils::LumoContext &rc) override;
  int traceRay(LUtils::LumoContext &rc) override;
  void renderBegin() override;
  void renderEnd() override;
  void frameBegin() override;
  void frameEnd() override;

  virtual void createSequenceData();
  virtual void createFrameData();
  virtual void setupSequenceData(SequenceData *sdata);
  // Frame time and shutter interval, in double precision.
  virtual void setupFrameData(FrameData *fdata, SequenceData *sdata);
  // The whole sequence on a worker thread; returns when it ended, running the
  // installed event pump meanwhile (the caller's Qt events, from the Qt side).
  virtual void render();
  // The scene file of every plug-in; true only when the exporter wrote it.
  virtual bool exportScene(const char *path);
  // createSequenceData, createFrameData, set-up, beginSequence, the frame
  // loop and endSequence, whose result it returns.
  virtual int renderSequence();

  SequenceData *getSequence() const { return sequenceData_.get(); }
  FrameData *getFrame() const { return frameData_.get(); }
  LUtils::LumoScene *getScene() const { return scene_; }
  LUtils::ThreadManager *getThreadManager() const { return threadManager_; }

protected:
  // step() with whatever escapes it reported as the render's failure through
  // the progress callback (0 then), so that a worker thread's failure ends
  // the render as failed instead of vanishing in the thread manager.
  int reportingFailures(const std::function<int()> &step);

private:
  LUtils::LumoScene *scene_ = nullptr;
  LUtils::ThreadManager *threadManager_ = nullptr;
  std::unique_ptr<SequenceData> sequenceData_;
  std::unique_ptr<FrameData> frameData_;
};

} // namespace TmkLumoCore
