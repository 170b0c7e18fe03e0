// RenderView: the scene camera. It writes its camera into the sequence and
// frame data, offers the same to projection mappings, and as a camera sampler
// moves camera rays along its animated transform within the shutter.
#pragma once

#include <atomic>

#include "lumo/lumo_plugin.h"
#include "lumo/render_interfaces.h"
#include "plugins/sdk/params.h"
#include "plugins/settings/base/setup_for_projection.h"
#include "utils/threads/locks.h"

namespace LUtils {

class RenderView;

// The projection interface of one view (not owned by the interface list).
class LumoSetupForProjection_RenderView : public LumoSetupForProjectionInterface {
public:
  explicit LumoSetupForProjection_RenderView(RenderView *v) : view(v) {}
  PluginBase *getPlugin() override;
  void setupSequence(LumoSequenceData *record) override;
  void setupFrame(LumoFrameData *record) override;

private:
  RenderView *view;
};

// The camera transform at one time of the table; filled once, lazily.
struct CameraTMSample {
  Transform tm;
  std::atomic<bool> filled{false};
};

// The set-up hooks run on the sequence thread; the transform operations on
// every render thread at once: an entry is filled under cameraTMsLock and
// published by its filled flag (release/acquire), so filled entries are read
// without the lock. Times of the table are on the renderer's time scale.
class RenderView : public LumoPlugin, public RenderViewExtension, public LumoCameraSampler {
public:
  explicit RenderView(LumoPluginDesc *desc);
  ~RenderView() override;
  static void params(LumoSDK::Params<RenderView> p);

  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }

  void setupSequenceData(LumoSequenceData *sdata) override;
  void setupFrameData(LumoFrameData *fdata) override;

  // One implementation for the plug-in and the sampler: build and drop the
  // camera transform table.
  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;

  Vector transformPoint(const Vector &p, double time) override;
  Vector transformDirection(const Vector &d, double time) override;
  void transformRay(Vector &origin, Vector &direction, double time) override;

  // The camera of the frame: transforms, field of view, depth of field,
  // clipping, zoom and the orthographic mode.
  void fillFrameData(LumoFrameData *fdata);
  void cacheAt(double t);

  int getNumCameraTMs() const { return numCameraTMs; }
  double getStartCameraTime() const { return startCameraTime; }
  double getEndCameraTime() const { return endCameraTime; }

private:
  friend class LumoSetupForProjection_RenderView;
  // Where time (0..1 of the shutter) falls in the table.
  bool locate(double time, int &i, int &j, float &f, Transform &worldToCam);
  const Transform &entry(int k);
  void freeTable();

  // The transform at the frame time; its parameter fills the camera table.
  LumoSDK::Animated<Transform> transform;
  float fov;
  float focalDistance, aperture, lens_rotation;
  int frame_samples;
  int clipping;
  float clipping_near, clipping_far, zoom;
  int orthographic;
  float orthographicWidth;
  LumoSDK::Animated<int> dont_affect_settings;

  int numCameraTMs = 0;
  double startCameraTime = 0.0, endCameraTime = 0.0;
  CameraTMSample *cameraTMs = nullptr;
  SpinCriticalSection cameraTMsLock;
  LumoRenderer *renderer = nullptr;
  LumoPluginParameter *transformParam = nullptr;
  LumoSetupForProjection_RenderView setupForProjection{this};
};

} // namespace LUtils
