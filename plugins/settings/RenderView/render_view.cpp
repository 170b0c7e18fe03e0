// The render view: frame set-up, the camera transform table and the library.
#include "plugins/settings/RenderView/render_view.h"

#include <cmath>

#include "lumo/frame_data.h"
#include "lumo/parameter_list.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/messages/locale_scope.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

namespace {

struct RenderViewParams : LumoParameterListDesc {
  RenderViewParams() {
    addParamTransform("transform", Transform(1));
    addParamFloat("fov", 0.7853982f);
    addParamFloat("focalDistance", 1.0f);
    addParamFloat("aperture", 0.1f);
    addParamFloat("lens_rotation", 0.0f);
    addParamInt("frame_samples", 2, -1, "Number of samples per frame for the transformation");
    addParamBool("clipping", 0, -1, "true to enable clipping planes");
    addParamFloat("clipping_near", 0.0f, -1, "The near clipping plane");
    addParamFloat("clipping_far", 1e18f, -1, "The far clipping plane");
    addParamFloat("zoom", 1.0f, -1, "Zoom factor");
    addParamBool("orthographic", 0);
    addParamFloat("orthographicWidth", 1.0f);
    addParamBool("dont_affect_settings", 0, -1,
                 "This is here so we can suppress a RenderView node from affecting the main LumoRenderer sequence "
                 "and frame data.");
  }
};

} // namespace

PluginBase *LumoSetupForProjection_RenderView::getPlugin() { return view->getPlugin(); }

void LumoSetupForProjection_RenderView::setupSequence(LumoSequenceData *record) {
  view->cacheAt(0.0);
  if (record) record->cameraSampler = static_cast<LumoCameraSampler *>(view);
}

void LumoSetupForProjection_RenderView::setupFrame(LumoFrameData *record) {
  if (!record) return;
  view->cacheAt(record->t);
  view->fillFrameData(record);
}

RenderView::RenderView(LumoPluginDesc *desc) : LumoPlugin(desc) {
  if (paramList) {
    LumoParameterList &l = *paramList;
    l.setParamCache("transform", &transform);
    l.setParamCache("fov", &fov);
    l.setParamCache("focalDistance", &focalDistance);
    l.setParamCache("aperture", &aperture);
    l.setParamCache("lens_rotation", &lens_rotation);
    l.setParamCache("frame_samples", &frame_samples);
    l.setParamCache("clipping", &clipping);
    l.setParamCache("clipping_near", &clipping_near);
    l.setParamCache("clipping_far", &clipping_far);
    l.setParamCache("zoom", &zoom);
    l.setParamCache("orthographic", &orthographic);
    l.setParamCache("orthographicWidth", &orthographicWidth);
    l.setParamCache("dont_affect_settings", &dont_affect_settings);
  }
  addInterface(&setupForProjection, 0);
}

RenderView::~RenderView() {
  removeInterface(&setupForProjection);
  freeTable();
}

PluginInterface *RenderView::newInterface(uint64_t id) {
  if (id == EXT_RENDER_VIEW) return static_cast<RenderViewExtension *>(this);
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  return PluginBase::newInterface(id);
}

bool RenderView::has(const char *name) const { return paramList && paramList->getParam(name) != nullptr; }

void RenderView::cacheAt(double t) {
  if (paramList) paramList->cacheParams(t);
}

void RenderView::setupSequenceData(LumoSequenceData *sdata) {
  cacheAt(0.0);
  if (dont_affect_settings || !sdata) return;
  sdata->cameraSampler = static_cast<LumoCameraSampler *>(this);
}

void RenderView::setupFrameData(LumoFrameData *fdata) {
  if (!fdata) return;
  cacheAt(fdata->t);
  if (dont_affect_settings) return;
  fillFrameData(fdata);
}

void RenderView::fillFrameData(LumoFrameData *fdata) {
  fdata->camToWorld = transform;
  // A singular transform has no inverse: the frame keeps its world-to-camera.
  Transform inverse;
  if (transform.invert(inverse)) fdata->worldToCam = inverse;
  if (has("fov")) fdata->fov = fov;
  if (fdata->focal_dist == 0.0f) fdata->focal_dist = focalDistance;
  if (has("focalDistance")) fdata->focal_dist = focalDistance;
  fdata->nearRange = 0.0f;
  fdata->farRange = 1e18f;
  if (has("aperture")) fdata->aperture = aperture;
  if (has("lens_rotation")) fdata->dof_rotation = lens_rotation;
  fdata->clippingPlanes = clipping;
  fdata->clipNear = clipping_near;
  fdata->clipFar = clipping_far;
  if (orthographic) {
    fdata->projType = 1;
    fdata->infiniteProj = 1;
    if (has("orthographicWidth")) {
      fdata->fov = 1.5707964f;
      fdata->focal_dist = 0.5f * orthographicWidth;
    }
  } else {
    fdata->projType = 0;
    fdata->infiniteProj = 0;
  }
  fdata->zoomFractor = zoom;
}

void RenderView::freeTable() {
  delete[] cameraTMs;
  cameraTMs = nullptr;
}

void RenderView::renderBegin(LumoRenderer *r) {
  LumoPluginParameter *dont = paramList ? paramList->getParam("dont_affect_settings") : nullptr;
  if (dont && dont->getBool(0, 0.0)) return;
  freeTable();
  numCameraTMs = 0;
  transformParam = paramList ? paramList->getParam("transform") : nullptr;
  if (!transformParam || !r) return;
  LumoSequenceData *sdata = r->getSequenceData();
  if (!sdata) return;
  auto *opts = static_cast<SequenceDataOutputOptions *>(sdata->newInterface(EXT_SDATA_OUTPUT_OPTIONS));
  if (!opts) {
    if (sdata->progress)
      sdata->progress->msgWarning("RenderView \"%s\": SequenceData does not support EXT_SDATA_OUTPUT_OPTIONS; camera "
                                  "motion blur will not be supported.\n",
                                  getName() ? getName() : "");
    return;
  }
  renderer = r;
  const float fps = opts->framesPerSecond;
  startCameraTime = sdata->startTime;
  endCameraTime = sdata->endTime + double(1.0f / fps);
  // A non-positive rate or sample count gives no time step: no table, rays
  // pass through unchanged.
  if (!(fps > 0.0f) || frame_samples <= 0) return;
  const double frames = std::floor((endCameraTime - startCameraTime) * double(fps));
  const int numFrames = frames > 0.0 && frames < 1e8 ? int(frames) : 0;
  const long long n = (long long)frame_samples * numFrames;
  if (sdata->progress) {
    CLocaleScope cLocale;
    sdata->progress->msgDebug("[RenderView] startCameraTime=%f, endCameraTime=%f\n", startCameraTime,
                              endCameraTime);
    sdata->progress->msgDebug("[RenderView] numCameraTMs=%i, numFrames=%i, frameSamples=%i\n", int(n), numFrames,
                              frame_samples);
  }
  if (n <= 0 || n > (1 << 26)) return;
  numCameraTMs = int(n);
  cameraTMs = new CameraTMSample[size_t(numCameraTMs) + 1];
}

void RenderView::renderEnd(LumoRenderer *) {
  freeTable();
  numCameraTMs = 0;
}

const Transform &RenderView::entry(int k) {
  CameraTMSample &e = cameraTMs[k];
  if (!e.filled.load(std::memory_order_acquire)) {
    cameraTMsLock.enter();
    if (!e.filled.load(std::memory_order_relaxed)) {
      const double t = startCameraTime + double(k) * (endCameraTime - startCameraTime) / double(numCameraTMs);
      e.tm = transformParam->getTransform(0, t);
      e.filled.store(true, std::memory_order_release);
    }
    cameraTMsLock.leave();
  }
  return e.tm;
}

bool RenderView::locate(double time, int &i, int &j, float &f, Transform &worldToCam) {
  if (!cameraTMs || !renderer) return false;
  LumoFrameData *fd = renderer->getFrameData();
  if (!fd) return false;
  const double t = fd->frameStart + (fd->frameEnd - fd->frameStart) * time;
  const double a = (t - startCameraTime) * double(numCameraTMs) / (endCameraTime - startCameraTime);
  const double k = std::floor(a);
  f = float(a - k);
  auto clampIndex = [this](double v) {
    if (!(v > 0.0)) return 0;
    return v >= double(numCameraTMs) ? numCameraTMs : int(v);
  };
  i = clampIndex(k);
  j = clampIndex(k + 1.0);
  worldToCam = fd->worldToCam;
  return true;
}

Vector RenderView::transformPoint(const Vector &p, double time) {
  int i, j;
  float f;
  Transform w;
  if (!locate(time, i, j, f, w)) return p;
  const Vector pc = w.transformPoint(p);
  const Vector ri = entry(i).transformPoint(pc);
  const Vector rj = entry(j).transformPoint(pc);
  return ri + (rj - ri) * f;
}

Vector RenderView::transformDirection(const Vector &d, double time) {
  int i, j;
  float f;
  Transform w;
  if (!locate(time, i, j, f, w)) return d;
  const Vector dc = w.transformDir(d);
  const Vector ri = entry(i).transformDir(dc);
  const Vector rj = entry(j).transformDir(dc);
  return ri + (rj - ri) * f;
}

void RenderView::transformRay(Vector &origin, Vector &direction, double time) {
  int i, j;
  float f;
  Transform w;
  if (!locate(time, i, j, f, w)) return;
  const Transform &ti = entry(i);
  const Transform &tj = entry(j);
  const Vector pc = w.transformPoint(origin), dc = w.transformDir(direction);
  const Vector pi = ti.transformPoint(pc), pj = tj.transformPoint(pc);
  const Vector di = ti.transformDir(dc), dj = tj.transformDir(dc);
  origin = pi + (pj - pi) * f;
  direction = di + (dj - di) * f;
}

namespace {
struct RenderViewDesc : LumoSDK::TypeDesc<RenderView, RenderViewParams> {
  RenderViewDesc() : TypeDesc("RenderView", 2004090101, {EXT_RENDER_VIEW, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("RenderView", "RenderView plugin for Lumo", RenderViewDesc);
} // namespace

} // namespace LUtils
