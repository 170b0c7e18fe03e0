// RTEngine: the settings plug-in of the real-time engine. Its sequence hook
// installs the engine's ray server and renderer and turns the core's own
// image loop off.
#pragma once

#include "plugins/rtengine/RTEngine/rt_engine_interface.h"
#include "plugins/rtengine/RTEngine/rt_rayserver.h"
#include "plugins/rtengine/RTEngine/rt_renderer.h"
#include "plugins/sdk/params.h"
#include "plugins/settings/base/render_settings.h"
#include "utils/threads/atomics.h"

namespace LUtils {

class RTEngine : public LumoRenderSettings, public RTEngineInterface {
public:
  explicit RTEngine(LumoPluginDesc *desc) : LumoRenderSettings(desc) {}
  static void params(LumoSDK::Params<RTEngine> p);

  // EXT_RTENGINE gives the engine interface; the rest as the settings base.
  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return LumoRenderSettings::getPlugin(); }

  void setupSequenceData(LumoSequenceData *sdata) override { setupSequence(sdata); }
  // The sequence hook; 1 when the sequence is a distributed-render slave's.
  int setupSequence(LumoSequenceData *sdata);

  void restartImage() override { renderer.restartImage(); }
  // Into the render-data hub.
  void setDistributedMode(int on) override;
  void setTraceDepth(int depth) override { renderer.setTraceDepth(depth); }
  void setUseGI(int on) override { atomicExchange(&renderer.useGI, on); }
  void setBundleSize(int size) override { atomicExchange(&renderer.bundleSize, size); }
  void setSamplesPerPixel(int samples) override { atomicExchange(&renderer.samplesPerPixel, samples); }
  void setCoherentTracing(int on) override { atomicExchange(&renderer.coherentTracing, on); }
  void setCallback(RTEngineCallback *callback) override { renderer.callback.store(callback); }

  RTRayserver &getRayserver() { return rayserver; }
  RTRenderer &getRenderer() { return renderer; }

private:
  RTRayserver rayserver;
  RTRenderer renderer;
  int separateWindow;
};

} // namespace LUtils
