// The interfaces the render loop calls on plug-ins and the front end: the
// intersection shader, render settings and camera views, camera and camera
// sampler, image filter and the global light manager.
#pragma once

#include <cstdint>

#include "core/include/lumo/interface_ids.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoContext;
class LumoFrameData;
class LumoRenderer;
class LumoSequenceData;

// Shades a ray that hit something; called on every render thread at once.
// The base body runs the hit's shade data; overrides call it first.
class LumoIntersectionShader {
public:
  virtual ~LumoIntersectionShader() = default;
  virtual void shade(LumoContext &rc);
};

// The settings interface of render-settings plug-ins (id EXT_RENDER_SETTINGS,
// no name). Called on the sequence thread while no render thread runs.
class RenderSettingsInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_RENDER_SETTINGS; }
  const char *getInterfaceName() override { return nullptr; }
  virtual void setupSequenceData(LumoSequenceData *sdata) = 0;
  virtual void setupFrameData(LumoFrameData *) {}
};

// The set-up interface of scene cameras (id EXT_RENDER_VIEW, no name): the
// render loop calls it as it calls RenderSettingsInterface, after it; other
// plug-ins recognise camera views by it.
class RenderViewExtension : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_RENDER_VIEW; }
  const char *getInterfaceName() override { return nullptr; }
  virtual void setupSequenceData(LumoSequenceData *sdata) = 0;
  virtual void setupFrameData(LumoFrameData *fdata) = 0;
};

// A camera: maps image positions (pixels) to world rays at a time in [0, 1).
class LumoCamera {
public:
  virtual ~LumoCamera() = default;
  virtual void renderBegin(LumoRenderer *) {}
  virtual void renderEnd(LumoRenderer *) {}
  virtual void frameBegin(LumoRenderer *) {}
  virtual void frameEnd(LumoRenderer *) {}
  // 1 when the pixel position has a ray.
  virtual int getScreenRay(float x, float y, double time, Vector &origin, Vector &direction) = 0;
  virtual Color getColorMultiplier(float, float) { return Color(1.0f); }
};

// Moves camera rays from the frame's fixed camera to where the camera is at
// the ray's time (0 shutter open .. 1 shutter close); installed in the
// sequence data (cameraSampler) by a camera plug-in. The transform operations
// are called from every render thread at once. The base passes rays through.
// The operations keep this order.
class LumoCameraSampler {
public:
  virtual ~LumoCameraSampler() = default;
  virtual void traceCamera(LumoContext &) {}
  virtual Vector transformPoint(const Vector &p, double) { return p; }
  virtual Vector transformDirection(const Vector &d, double) { return d; }
  virtual void transformRay(Vector &origin, Vector &direction, double time) {
    origin = transformPoint(origin, time);
    direction = transformDirection(direction, time);
  }
  virtual void initRayContext(LumoContext &) {}
  virtual void renderBegin(LumoRenderer *) {}
  virtual void renderEnd(LumoRenderer *) {}
  virtual void frameBegin(LumoRenderer *) {}
  virtual void frameEnd(LumoRenderer *) {}
};

// The pixel filter: samples within getRadius pixels of a pixel centre count
// with getWeight(dx, dy).
class ImageFilter {
public:
  virtual ~ImageFilter() = default;
  virtual float getRadius() = 0;
  virtual float getWeight(float dx, float dy) = 0;
};

// The global illumination and light manager of a render. The core drives the
// six hooks on the sequence thread; evaluation comes with shading. The
// operations keep this order.
class LumoGlobalLightManager {
public:
  virtual ~LumoGlobalLightManager() = default;
  virtual void renderBegin(LumoRenderer *) {}
  virtual void renderEnd(LumoRenderer *) {}
  virtual void frameBegin(LumoRenderer *) {}
  virtual void frameEnd(LumoRenderer *) {}
  virtual void imageBegin(LumoRenderer *) {}
  virtual void imageEnd(LumoRenderer *) {}
  virtual Color evalDiffuse(LumoContext &) { return Color(0.0f); }
  virtual Color evalLight(LumoContext &) { return Color(0.0f); }
  virtual Color evalGI(LumoContext &) { return Color(0.0f); }
  virtual int getNumLights() { return 0; }
  virtual PluginInterface *getLight(int) { return nullptr; }
  virtual void reserved11() {}
  virtual void reserved12() {}
  virtual void reserved13() {}
  virtual void reserved14() {}
  virtual void reserved15() {}
  virtual void reserved16() {}
};

// A manager that collects the plug-ins answering EXT_LIGHT at frameBegin.
LumoGlobalLightManager *newDefaultGlobalLightManager();
void deleteDefaultGlobalLightManager(LumoGlobalLightManager *manager);

} // namespace LUtils
