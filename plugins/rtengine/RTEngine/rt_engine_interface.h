// RTEngineInterface (id EXT_RTENGINE, no name): what a host may change while
// the real-time engine runs.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

// Called by the engine when an image run starts and after each scene update.
class RTEngineCallback {
public:
  virtual void call() = 0;

protected:
  ~RTEngineCallback() = default;
};

// Calls may come from any thread at any time; they store values or raise
// flags the engine's threads read on their next pass.
class RTEngineInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_RTENGINE; }
  const char *getInterfaceName() override { return nullptr; }
  virtual void restartImage() = 0;
  virtual void setDistributedMode(int on) = 0;
  virtual void setTraceDepth(int depth) = 0;
  virtual void setUseGI(int on) = 0;
  virtual void setBundleSize(int size) = 0;
  virtual void setSamplesPerPixel(int samples) = 0;
  virtual void setCoherentTracing(int on) = 0;
  virtual void setCallback(RTEngineCallback *callback) = 0;
};

} // namespace LUtils
