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

// Copies the view's camera into the sequence and frame records, and moves points, directions and
// rays along the camera's motion. The set-up hooks cache the parameters at the wanted time and
// then copy them; the projection interface ends in the same fillFrameData. renderBegin sizes a
// table of camera transforms spanning the sequence, entry fills a slot on its first use, and
// locate turns a shutter time into two neighbouring slots and a blend weight. The transform calls
// go through the frame's world-to-camera, so frame set-up has to precede them; without a table
// they leave their input as it is.
void RenderView::params(LumoSDK::Params<RenderView> p) {
  using V = RenderView;
  p.add("transform", &V::transform, Transform(1));
  p.add("fov", &V::fov, 0.7853982f);
  p.add("focalDistance", &V::focalDistance, 1.0f);
  p.add("aperture", &V::aperture, 0.1f);
  p.add("lens_rotation", &V::lens_rotation, 0.0f);
  p.add("frame_samples", &V::frame_samples, 2, "Number of samples per frame for the transformation");
  p.add("clipping", &V::clipping, false, "true to enable clipping planes");
  p.add("clipping_near", &V::clipping_near, 0.0f, "The near clipping plane");
  p.add("clipping_far", &V::clipping_far, 1e18f, "The far clipping plane");
  p.add("zoom", &V::zoom, 1.0f, "Zoom factor");
  p.add("orthographic", &V::orthographic, false);
  p.add("orthographicWidth", &V::orthographicWidth, 1.0f);
  p.add("dont_affect_settings", &V::dont_affect_settings, false,
        "This is here so we can suppress a RenderView node from affecting the main LumoRenderer sequence and "
        "frame data.");
}

PluginBase *LumoSetupForProjection_RenderView::getPlugin() { return view->getPlugin(); }

// The view's dont_affect_settings is not consulted here: a projection asks for this camera
// explicitly, so its record gets the sampler even when the main render's does not.
void LumoSetupForProjection_RenderView::setupSequence(LumoSequenceData *record) {
  view->cacheAt(0.0);
  if (record) record->cameraSampler = static_cast<LumoCameraSampler *>(view);
}

void LumoSetupForProjection_RenderView::setupFrame(LumoFrameData *record) {
  if (!record) return;
  view->cacheAt(record->t);
  view->fillFrameData(record);
}

// The interface is a member, and members are destroyed before base classes, so the destructor has
// to take it off the list while it still exists.
RenderView::RenderView(LumoPluginDesc *desc) : LumoPlugin(desc) { addInterface(&setupForProjection, 0); }

RenderView::~RenderView() {
  removeInterface(&setupForProjection);
  freeTable();
}

// Each base class sits at its own address within the object, so the cast must name the interface
// that belongs to the id; callers cast the result straight back to that type.
PluginInterface *RenderView::newInterface(uint64_t id) {
  if (id == EXT_RENDER_VIEW) return static_cast<RenderViewExtension *>(this);
  if (id == EXT_LUMO_PLUGIN) return static_cast<LumoPluginInterface *>(this);
  return PluginBase::newInterface(id);
}

void RenderView::cacheAt(double t) {
  if (paramList) paramList->cacheParams(t);
}

// Caching comes before the test because dont_affect_settings is itself a cached parameter; tested
// first, it would give the value of an earlier caching.
void RenderView::setupSequenceData(LumoSequenceData *sdata) {
  cacheAt(0.0);
  if (dont_affect_settings.value || !sdata) return;
  sdata->cameraSampler = static_cast<LumoCameraSampler *>(this);
}

void RenderView::setupFrameData(LumoFrameData *fdata) {
  if (!fdata) return;
  cacheAt(fdata->t);
  if (dont_affect_settings.value) return;
  fillFrameData(fdata);
}

void RenderView::fillFrameData(LumoFrameData *fdata) {
  fdata->camToWorld = transform.value;
  // A singular transform has no inverse: the frame keeps its world-to-camera.
  Transform inverse;
  if (transform.value.invert(inverse)) fdata->worldToCam = inverse;
  // These are the perspective values; the orthographic branch below overwrites fov and focal_dist,
  // so it has to stay after them.
  fdata->fov = fov;
  fdata->focal_dist = focalDistance;
  fdata->nearRange = 0.0f;
  fdata->farRange = 1e18f;
  fdata->aperture = aperture;
  fdata->dof_rotation = lens_rotation;
  fdata->clippingPlanes = clipping;
  fdata->clipNear = clipping_near;
  fdata->clipFar = clipping_far;
  if (orthographic) {
    fdata->projType = 1;
    fdata->infiniteProj = 1;
    // A 90 degree field of view spans twice the distance, since tan(45 degrees) is 1. With half
    // the width as distance the span equals orthographicWidth: width 4 gives distance 2, and 2 * 2
    // * 1 = 4.
    fdata->fov = 1.5707964f;
    fdata->focal_dist = 0.5f * orthographicWidth;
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
  // Render begin may come before the first caching: the switch is read itself.
  LumoPluginParameter *dont = dont_affect_settings.param.get();
  if (dont && dont->getBool(0, 0.0)) return;
  // Dropping the old table first keeps a second render begin without a render end from leaking it,
  // and makes each early return below leave no table.
  freeTable();
  numCameraTMs = 0;
  transformParam = transform.param.get();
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
  // The table runs one frame interval past the sequence's end, so that the last frame's own
  // interval is covered: start 0, end 1 at 4 frames per second gives an end of 1.25.
  endCameraTime = sdata->endTime + double(1.0f / fps);
  // A non-positive rate or sample count gives no time step: no table, rays
  // pass through unchanged.
  if (!(fps > 0.0f) || frame_samples <= 0) return;
  const double frames = std::floor((endCameraTime - startCameraTime) * double(fps));
  // The comparisons also turn a NaN into 0 frames, and the upper bound keeps the conversion to int
  // in range. The product below is taken in 64 bits, so the size test sees its true value.
  const int numFrames = frames > 0.0 && frames < 1e8 ? int(frames) : 0;
  const long long n = (long long)frame_samples * numFrames;
  if (sdata->progress) {
    CLocaleScope cLocale;
    sdata->progress->msgDebug("[RenderView] startCameraTime=%f, endCameraTime=%f\n", startCameraTime, endCameraTime);
    sdata->progress->msgDebug("[RenderView] numCameraTMs=%i, numFrames=%i, frameSamples=%i\n", int(n), numFrames,
                              frame_samples);
  }
  if (n <= 0 || n > (1 << 26)) return;
  numCameraTMs = int(n);
  // One more entry than there are steps, because both ends are sampled. In the example above, 5
  // frames of 2 samples make 10 steps of 0.125 and 11 entries, the last one at 1.25.
  cameraTMs = new CameraTMSample[size_t(numCameraTMs) + 1];
}

void RenderView::renderEnd(LumoRenderer *) {
  freeTable();
  numCameraTMs = 0;
}

// Returns slot k, evaluating the transform parameter on first use. The reference points into the
// table, so renderBegin and renderEnd must not run while a transform call is using it.
const Transform &RenderView::entry(int k) {
  CameraTMSample &e = cameraTMs[k];
  if (!e.filled.load(std::memory_order_acquire)) {
    cameraTMsLock.enter();
    // Another thread may have filled the slot while this one waited for the lock, hence the second
    // test.
    if (!e.filled.load(std::memory_order_relaxed)) {
      const double t = startCameraTime + double(k) * (endCameraTime - startCameraTime) / double(numCameraTMs);
      e.tm = transformParam->getTransform(0, t);
      e.filled.store(true, std::memory_order_release);
    }
    cameraTMsLock.leave();
  }
  return e.tm;
}

// Returns false when there is no table or no frame data. A table exists only if it has at least
// one step, which also means the end time lies after the start, so the division is sound. With 10
// steps over 0..1.25 and a frame from 0.25 to 0.5, time 0.25 gives t = 0.3125 and a = 2.5: slots 2
// and 3, weight 0.5.
bool RenderView::locate(double time, int &i, int &j, float &f, Transform &worldToCam) {
  if (!cameraTMs || !renderer) return false;
  LumoFrameData *fd = renderer->getFrameData();
  if (!fd) return false;
  const double t = fd->frameStart + (fd->frameEnd - fd->frameStart) * time;
  const double a = (t - startCameraTime) * double(numCameraTMs) / (endCameraTime - startCameraTime);
  const double k = std::floor(a);
  f = float(a - k);
  // Clamping happens in double, before the conversion to int. Beyond either end both indices land
  // on the same slot, so the weight no longer matters and the camera stands still there.
  auto clampIndex = [this](double v) {
    if (!(v > 0.0)) return 0;
    return v >= double(numCameraTMs) ? numCameraTMs : int(v);
  };
  i = clampIndex(k);
  j = clampIndex(k + 1.0);
  worldToCam = fd->worldToCam;
  return true;
}

// Takes the point into the frame's camera space, then back to world space with both neighbouring
// transforms, and blends the two points rather than the matrices.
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

// Gives what the point and direction calls would give separately, with one table lookup for both.
// The direction is blended linearly and not normalised, so its length can change.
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
struct RenderViewDesc : LumoSDK::TypeDesc<RenderView> {
  RenderViewDesc() : TypeDesc("RenderView", 2004090101, {EXT_RENDER_VIEW, EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("RenderView", "RenderView plugin for Lumo", RenderViewDesc);
} // namespace

} // namespace LUtils
