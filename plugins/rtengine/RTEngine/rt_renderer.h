// RTRenderer: the real-time engine's global light manager, installed in the
// sequence data; it carries the engine settings and runs the image loop.
#pragma once

#include <atomic>
#include <cstdint>

#include "lumo/render_interfaces.h"

namespace LUtils {

class RTEngine;
class RTEngineCallback;

// The settings are written by the sequence hook and by RTEngineInterface
// calls; the engine's threads read them on their next pass.
class RTRenderer : public LumoGlobalLightManager {
public:
  // Settings of the engine, bound to the plug-in's parameters (their
  // defaults are the plug-in's table).
  int traceDepth;
  int useGI;
  int bundleSize;
  int samplesPerPixel;
  int coherentTracing;
  RTEngineCallback *callback = nullptr;
  RTEngine *engine = nullptr;

  int separateWindow = 1;
  uint8_t isSlave = 0;
  // Raised to ask the image buffer for a fresh progressive image.
  std::atomic<int> restartRequested{0};
  // The render-data hub's distributed mode.
  std::atomic<int> distributedMode{0};

  void restartImage();
  void setTraceDepth(int depth);
};

} // namespace LUtils
