// What the core offers engine plug-ins that render frames themselves (the
// progressive GI engine, the real-time engine): the engine host and the
// light-manager provider on the sequence data's interface list, per-thread
// pixel samplers, the pixel colour transform and the direct light manager.
// The core installs them at beginSequence and removes them at endSequence.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LightInterface;
class LumoGlobalLightManager;
class LumoRenderer;
class LumoSequenceData;
class PluginManager;

// EXT_GI_ENGINE_SETTINGS (0x77AF3A32), no name: the render's mode (0 a
// final render) and the plug-in manager of its scene. Operations keep this order.
class EngineHostInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_GI_ENGINE_SETTINGS; }
  PluginBase *getPlugin() override { return nullptr; }
  virtual int getMode() = 0;
  virtual PluginManager *getPluginManager() = 0;
};

// EXT_PHOTON_LIGHT_MANAGER (0xFFFF1001): the core's own light manager, also
// when an engine installed another as the sequence's.
class LightManagerProvider : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_PHOTON_LIGHT_MANAGER; }
  PluginBase *getPlugin() override { return nullptr; }
  virtual LumoGlobalLightManager *getLightManager() = 0;
};

// A stream of sample values for one pixel of one render thread, drawn from
// the deterministic sampler: the pixel, the sample index, the budget of
// samples and a dimension offset select the values. Operations keep this order.
class PixelSampler {
public:
  virtual ~PixelSampler() = default;
  virtual void setPixel(int x, int y) = 0;
  // Back to the first dimension of the current sample.
  virtual void reset() = 0;
  virtual void setSampleIndex(int index) = 0;
  virtual void setBudget(int samples) = 0;
  virtual void setOffset(int offset) = 0;
  // The next value in [0, 1).
  virtual float next() = 0;
};

// Pixel samplers of each render thread, taken and given back on that thread.
class PixelSamplerProvider {
public:
  virtual ~PixelSamplerProvider() = default;
  // A sampler for render thread `thread` (kind 2: the path sampler).
  virtual PixelSampler *get(int kind, int thread) = 0;
  virtual void giveBack(PixelSampler *sampler, int thread) = 0;
};

// The colour mapping of the frame buffer applied to a pixel's colour
// (colour_mapping: type 0 linear, gamma, clamping). Operations keep this order.
class PixelColorTransform {
public:
  virtual ~PixelColorTransform() = default;
  virtual Color transform(const Color &v, double x, double y) = 0;
  // Op 1: into four floats (the colour and alpha 1).
  virtual void transformTo(const Color &v, double x, double y, float *rgba) {
    const Color c = transform(v, x, y);
    rgba[0] = c.r;
    rgba[1] = c.g;
    rgba[2] = c.b;
    rgba[3] = 1.0f;
  }
  // Op 2: in place.
  virtual void transformInPlace(Color &v, double x, double y) { v = transform(v, x, y); }
};

// The lights of the frame for engines that shade by themselves. Operations
// 7 to 10 (rebuild, clear) take the renderer.
class DirectLightManager {
public:
  virtual ~DirectLightManager() = default;
  virtual int getNumLights() = 0;
  virtual LightInterface *getLight(int i) = 0;
  virtual void reserved3() {}
  virtual void reserved4() {}
  virtual void reserved5() {}
  virtual void reserved6() {}
  // 7. Collects the scene's lights again.
  virtual void rebuild(LumoRenderer *renderer) = 0;
  // 8. Forgets them.
  virtual void clear(LumoRenderer *renderer) = 0;
  // 9. After a rebuild: the lights are ready for shading.
  virtual void lightsReady(LumoRenderer *) {}
  // 10. Before a clear: shading of the old lights is over.
  virtual void lightsDone(LumoRenderer *) {}
};

// Told when an engine renderer takes over a frame (frameBegin of the engine).
class EngineNotification {
public:
  virtual ~EngineNotification() = default;
  virtual void notify() = 0;
};

// The engine services of a sequence, reached through
// LumoSequenceData::engineServices.
struct EngineServices {
  PixelSamplerProvider *pixelSamplers = nullptr;
  PixelColorTransform *colorTransform = nullptr;
  DirectLightManager *directLights = nullptr;
  EngineNotification *notification = nullptr;
  // The maximum trace depth (from options.mtl_maxDepth) and three settings
  // an engine renderer sets for the core: progressive (1), own image loop
  // (1), bucket output (0).
  int maxTraceDepth = 5;
  int progressive = 0;
  int ownImageLoop = 0;
  int bucketOutput = 1;
};

} // namespace LUtils
