// LumoRenderer: the renderer object the core hands to every plug-in hook
// (renderBegin, frameBegin, ...), through which plug-ins reach the render's
// sequence data and the current frame's data.
#pragma once

#include "utils/math/color.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

class LumoSequenceData;
class LumoFrameData;
class LumoContext;
class IrradianceMap;
class IrradianceMapOwner;
class LumoCamera;
class DRTask;

// Owned by the core. The records it hands out live for the sequence and the
// frame; plug-ins read them from any thread and write them only from the
// set-up hooks. Its interface list (newInterface, addInterface,
// removeInterface) holds the objects shared by the whole render.
class LumoRenderer : public PluginBase {
public:
  virtual LumoSequenceData *getSequenceData() = 0;
  virtual LumoFrameData *getFrameData() = 0;
  // The environment's colour along the context's ray, what a ray that hits
  // nothing would show; the context's results and channels are untouched.
  // Any render thread. Black here.
  virtual Color getEnvironment(LumoContext &) { return Color(0.0f); }
  // Irradiance maps (shading/irradiance_map.h), called from renderBegin:
  // owner's map is made and filled by the prepass of every image; its
  // handle, or -1 when the renderer keeps no maps. The map of a handle (null
  // until its first prepass). The rate of the prepass pass running now (0
  // outside a prepass).
  virtual int registerIrradianceMap(IrradianceMapOwner *) { return -1; }
  virtual int getPrepassRate() { return 0; }
  virtual IrradianceMap *getIrradianceMap(int) { return nullptr; }
  // The distributed render and the camera path (the core renderer's are in
  // plugin_renderer.h): a task registered for this render and its id; render
  // data of a task (0 a malloc buffer, 2 nothing now, else failed); items of
  // 17 bytes to a task; the camera reinstalled. Nothing here.
  virtual int registerDistributedTask(DRTask *) { return 0; }
  virtual int getRenderData(const unsigned char *, int, int, int, int, void **buffer, int *size) {
    *buffer = nullptr;
    *size = 0;
    return 1;
  }
  virtual int setRenderData(int, int, int, int, const void *, int) { return 1; }
  virtual void setCameraRaySampler(LumoCamera *, int, LumoCamera *) {}
};

} // namespace LUtils
