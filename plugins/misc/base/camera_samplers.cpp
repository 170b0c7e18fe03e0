// Camera samplers: the set-up of each model from the render's records, the
// clipping ranges and the choice of sampler by camera type.
#include "plugins/misc/base/camera_samplers.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "lumo/lumo_context.h"
#include "utils/messages/progress_callback.h"

namespace LumoMisc {

using LUtils::dotf;

namespace {

// Fills a camera model from the frame and sequence records, then serves rays and point mappings
// from it with distance ranges added. At frame begin an inner camera runs first, then the
// sampler's setupCamera copies axes, scales and clipping into the model. For a ray, the model
// generates it, placeRay may move its origin, and clipRange turns the clipping planes into
// distances. The model must therefore be set up before rays are requested, and a null frame record
// leaves the earlier values in place.
constexpr float kSamplerPi = 3.1415927f;
constexpr double kNoClipFar = 1e18;
// The pinhole's warning level for a field of view too small to be exact.
constexpr int kSmallFovLevel = 10000;
// The cylinder's vertical field of view stops short of 180 degrees (179.9).
constexpr float kMaxCylinderVerticalFov = 3.139847f;

// NaN fails the comparison and infinity the second test, so either falls back to a default.
bool positiveFinite(float v) { return v > 0.0f && std::isfinite(v); }

} // namespace

ImageShape::ImageShape(const LumoFrameData &fdata)
    : width(fdata.img_width > 0 ? float(fdata.img_width) : 1.0f),
      height(fdata.img_height > 0 ? float(fdata.img_height) : 1.0f),
      aspect(positiveFinite(fdata.devAspect) ? fdata.devAspect : 1.0f) {}

void CameraSampler::clipRange(const CameraRay &ray, double &minDistance, double &maxDistance) const {
  minDistance = 0.0;
  maxDistance = kNoClipFar;
  if (!model->clipping) return;
  // The depth gained per unit of distance along the ray, which converts plane depths to ray
  // distances. From depth 0 with f = 0.5, planes at 1 and 100 give a range of 2 to 200.
  const double f = double(dotf(ray.direction, model->view));
  // A ray along the image plane never reaches either plane.
  if (std::fabs(f) < 1e-12) return;
  const double g = model->getDepth(ray.origin);
  minDistance = std::max(0.0, (double(model->nearClip) - g) / f);
  maxDistance = (double(model->farClip) - g) / f;
}

int CameraSampler::getScreenRay(double x, double y, double, float lensU, float lensV, CameraRay &ray,
                                double &minDistance, double &maxDistance, Vector *differentials, Color &) {
  // Set before the model is asked, so a position without a ray still returns a defined range.
  minDistance = 0.0;
  maxDistance = kNoClipFar;
  if (!model->getScreenRay(x, y, lensU, lensV, ray, differentials)) return 0;
  // Has to come before clipRange, which measures from the final origin. A ray along the view moved
  // back to depth -50 needs a distance of 51 to reach a near plane at 1.
  placeRay(ray);
  clipRange(ray, minDistance, maxDistance);
  return 1;
}

int CameraSampler::getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU,
                                 const float *lensV, int differentials) {
  // One sample without a ray ends the call before ranges and factors are written, though the model
  // has already filled the origins and directions.
  if (!model->getScreenRays(packet, xs, ys, lensU, lensV, differentials != 0)) return 0;
  for (int i = 0; i < packet.count; ++i) {
    CameraRay ray;
    if (packet.origins) ray.origin = packet.origins[i];
    if (packet.directions) ray.direction = packet.directions[i];
    placeRay(ray);
    // Only the origin is written back, as placeRay moves rays without turning them.
    if (packet.origins) packet.origins[i] = ray.origin;
    double mn, mx;
    clipRange(ray, mn, mx);
    if (packet.minDistances) packet.minDistances[i] = mn;
    if (packet.maxDistances) packet.maxDistances[i] = mx;
    for (float *f : packet.factors)
      if (f) f[i] = 1.0f;
  }
  return 1;
}

void CameraSampler::renderBegin(LumoRenderer *r) {
  if (inner) inner->renderBegin(r);
  LumoCamera::renderBegin(r);
}

void CameraSampler::renderEnd(LumoRenderer *r) {
  if (inner) inner->renderEnd(r);
  LumoCamera::renderEnd(r);
}

void CameraSampler::frameBegin(LumoRenderer *r) {
  LumoFrameData *fdata = r ? r->getFrameData() : nullptr;
  if (inner) {
    // The inner camera may write its own field of view; this camera's stays.
    const float fov = fdata ? fdata->fov : 0.0f;
    inner->frameBegin(r);
    // Restored before setupCamera, which reads the field of view from this same record.
    if (fdata) fdata->fov = fov;
  }
  // Without a renderer both records are null and the model keeps its values.
  setupCamera(r, r ? r->getSequenceData() : nullptr, fdata);
}

void CameraSampler::frameEnd(LumoRenderer *r) {
  if (inner) inner->frameEnd(r);
  LumoCamera::frameEnd(r);
}

Color CameraSampler::getColorMultiplier() { return inner ? inner->getColorMultiplier() : Color(1.0f); }

void CameraSampler::setFrame(const LumoFrameData &fdata) {
  const LUtils::Transform &tm = fdata.camToWorld;
  // The matrix's third axis points backwards, so the view is its negative; an identity matrix
  // gives (0, 0, -1), the model's default. The call is virtual, which lets the fish-eye reverse
  // its axes.
  model->setFrame(tm.offs, -tm.m.f[2], tm.m.f[1], tm.m.f[0]);
}

void CameraSampler::setClipping(const LumoFrameData &fdata) {
  // Resets the distances as well, so nothing of an earlier frame's planes remains.
  if (fdata.clippingPlanes) model->setClipping(true, fdata.clipNear, fdata.clipFar);
  else model->setClipping(false, 0.0f, 1e18f);
}

void PinholeCameraSampler::setupCamera(LumoRenderer *, LumoSequenceData *sdata, LumoFrameData *fdata) {
  if (!fdata) return;
  setFrame(*fdata);
  const ImageShape s(*fdata);
  PinholeCamera &c = pinhole;
  c.imageWidth = s.width;
  c.imageHeight = s.height;
  c.fov = fdata->fov;
  if (fdata->fov < 0.01f && sdata && sdata->progress)
    sdata->progress->DumpMsg(1, kSmallFovLevel, "Camera FOV is too small, possible round-off errors.\n");
  // The width seen at depth 1, divided among the pixels: a field of view of pi/2 with zoom 1 and
  // 640 pixels gives 2 / 640 = 0.003125. The vertical scale is negative because image rows run
  // downwards.
  c.hscale = 2.0f * std::tan(fdata->fov * 0.5f) * fdata->zoomFractor / s.width;
  c.vscale = -c.hscale / s.aspect;
  const bool dof = sdata && sdata->params.dof.on;
  // Without depth of field the aperture of 0 sends every ray through the camera position, and the
  // focal distance then only scales the direction before it is normalised.
  c.aperture = dof ? fdata->aperture : 0.0f;
  c.focalDistance = dof ? fdata->focal_dist : 1.0f;
  c.bladesOn = dof ? sdata->params.dof.sides_on : 0;
  const float bias = dof ? sdata->params.dof.center_bias : 0.0f;
  // Becomes the exponent on the lens radius sample. A bias of 1 gives 0.5 and pushes samples to
  // the rim, -1 gives 2 and draws them to the centre, and both branches meet at 1 for no bias.
  c.centreBias = bias > 0.0f ? 1.0f / (bias + 1.0f) : 1.0f - bias;
  c.bladeCount = sdata ? sdata->params.dof.sides_num : 5;
  c.anisotropy = sdata ? sdata->params.dof.anisotropy : 0.0f;
  c.bladeRotation = fdata->dof_rotation;
  setClipping(*fdata);
}

int PinholeCameraSampler::mapToScreen(LumoContext &rc, float *position, float &weight) {
  weight = 1.0f;
  return pinhole.imagePosition(rc.hitPoint, position[0], position[1]) ? 1 : 0;
}

void OrthoCameraSampler::setupCamera(LumoRenderer *r, LumoSequenceData *, LumoFrameData *fdata) {
  // Kept even without a frame record, since placeRay fetches its records from the renderer for
  // each ray.
  renderer = r;
  if (!fdata) return;
  setFrame(*fdata);
  const ImageShape s(*fdata);
  OrthoCamera &c = ortho;
  c.width = s.width;
  c.height = s.height;
  c.invWidth = 1.0f / s.width;
  c.invHeight = 1.0f / s.height;
  // Half the width a pinhole would see at the focal distance, so both cameras frame that plane
  // alike. A field of view of pi/2 at distance 10 gives a viewWidth of 20, and 640 by 480 square
  // pixels a viewHeight of 15.
  const float half = std::tan(fdata->fov * 0.5f) * fdata->focal_dist * fdata->zoomFractor;
  c.viewWidth = 2.0f * half;
  c.viewHeight = 2.0f * (half / s.aspect) * (s.height / s.width);
  setClipping(*fdata);
}

int OrthoCameraSampler::mapToScreen(LumoContext &rc, float *position, float &weight) {
  weight = 1.0f;
  ortho.mapToScreen(rc.hitPoint, position[0], position[1]);
  // The position is written for points behind the camera as well; only the return value tells them
  // apart.
  return ortho.getDepth(rc.hitPoint) > 0.0f ? 1 : 0;
}

void OrthoCameraSampler::placeRay(CameraRay &ray) {
  LumoFrameData *fdata = renderer ? renderer->getFrameData() : nullptr;
  LumoSequenceData *sdata = renderer ? renderer->getSequenceData() : nullptr;
  if (!fdata || !sdata || !fdata->orthoAdjustToScene) return;
  const Vector eye = fdata->camToWorld.offs;
  Vector lo = sdata->sceneBoundsMin, hi = sdata->sceneBoundsMax;
  // Works on copies, leaving the scene bounds untouched. With the camera inside the box, no point
  // of the box is farther from it than the diagonal, so that shift is enough.
  lo = Vector(std::min(lo.x, eye.x), std::min(lo.y, eye.y), std::min(lo.z, eye.z));
  hi = Vector(std::max(hi.x, eye.x), std::max(hi.y, eye.y), std::max(hi.z, eye.z));
  // The third matrix axis is the reverse of the view, so adding it moves the origin backwards.
  ray.origin = ray.origin + fdata->camToWorld.m.f[2] * (hi - lo).length();
}

void SphericalCameraSampler::setupCamera(LumoRenderer *, LumoSequenceData *, LumoFrameData *fdata) {
  if (!fdata) return;
  setFrame(*fdata);
  const ImageShape s(*fdata);
  sphere.width = s.width;
  sphere.height = s.height;
  // The model multiplies this by 2 pi, which makes one pixel turn by fov / width: a field of view
  // of 2 pi goes once round.
  sphere.hscale = (fdata->fov * 0.5f) / (s.width * kSamplerPi);
  // The cap of pi is the span from pole to pole. It limits vscale to 1 / height, so rows inside
  // the image stay within b = -1 to 1.
  sphere.vscale = std::min((fdata->fov / s.aspect) * (s.height / s.width) * kSamplerPi * 0.5f, kSamplerPi) /
                  (s.height * kSamplerPi);
  setClipping(*fdata);
}

void WarpedSphericalCameraSampler::setupCamera(LumoRenderer *, LumoSequenceData *, LumoFrameData *fdata) {
  if (!fdata) return;
  setFrame(*fdata);
  const ImageShape s(*fdata);
  sphere.width = s.width;
  sphere.height = s.height;
  // The same scales as the plain sphere, repeated because neither sampler derives from the other;
  // a change usually belongs in both. The model reads b as a sine, so b = 0.5 is 30 degrees up
  // here and 45 there.
  sphere.hscale = (fdata->fov * 0.5f) / (s.width * kSamplerPi);
  sphere.vscale = std::min((fdata->fov / s.aspect) * (s.height / s.width) * kSamplerPi * 0.5f, kSamplerPi) /
                  (s.height * kSamplerPi);
  setClipping(*fdata);
}

void CylindricalCameraSampler::setupCamera(LumoRenderer *, LumoSequenceData *, LumoFrameData *fdata) {
  if (!fdata) return;
  setFrame(*fdata);
  const ImageShape s(*fdata);
  CylindricCamera &c = cylinder;
  c.width = s.width;
  c.height = s.height;
  c.invWidth = 1.0f / s.width;
  c.invHeight = 1.0f / s.height;
  c.horizontalAngle = fdata->fov;
  // The cap keeps the half angle below 90 degrees, where the tangent has no finite value.
  const float v = std::clamp(fdata->fov / s.aspect, 0.0f, kMaxCylinderVerticalFov);
  // The model's row coordinate runs from 0.5 to -0.5, hence the full height here: a vertical angle
  // of pi/2 at 640 by 480 gives 2 * 0.75 = 1.5.
  c.vscale = 2.0f * std::tan(v * 0.5f) * s.height / s.width;
  // Read by the model only when mode is 0; in point mode the 100 has no effect on the rays.
  c.viewHeight = mode ? 100.0f : fdata->height;
  c.pointMode = mode;
  setClipping(*fdata);
}

void BoxCameraSampler::setupCamera(LumoRenderer *, LumoSequenceData *sdata, LumoFrameData *fdata) {
  if (!fdata) return;
  setFrame(*fdata);
  const ImageShape s(*fdata);
  box.width = s.width;
  box.height = s.height;
  // Stretches the cross over the whole image whatever its proportions; the field of view plays no
  // part.
  box.cellsX = 3.0f / s.width;
  box.cellsY = 4.0f / s.height;
  const bool filtered = sdata && sdata->params.image_sampler.filter_on && sdata->imageFilter;
  // The filter's reach rounded up to whole pixels, so samples just outside a face's outer edge
  // still find a ray. A radius of 1.5 gives 2, which at 640 pixels is about 0.0094 cells.
  box.margin = filtered ? std::ceil(sdata->imageFilter->getRadius()) : 0.0f;
  setClipping(*fdata);
}

void FishEyeCameraSampler::setupCamera(LumoRenderer *, LumoSequenceData *, LumoFrameData *fdata) {
  if (!fdata) return;
  setFrame(*fdata);
  const ImageShape s(*fdata);
  FishEyeCamera &c = fishEye;
  c.width = s.width;
  c.height = s.height;
  c.centreX = s.width * 0.5f;
  c.centreY = s.height * 0.5f;
  // With no aperture the lens sample has no effect, and all rays to the ball leave one point.
  c.aperture = 0.0f;
  c.lensFactor = 1.0f;
  const float fov = fdata->fov;
  // The angle is used as a half angle: the image edge lies at tan(fov) from the axis.
  c.hscale = 2.0f * std::tan(fov) / s.width;
  c.vscale = 2.0f * std::tan(fov / s.aspect) / s.width;
  c.curve = fdata->curve;
  // A distance below 1 would put the viewer inside the unit ball, where the model finds no ray.
  float distance = std::max(fdata->dist, 1.0f);
  if (fdata->auto_fit) {
    // A field of view of 0 would fit the ball at infinity: the nearest ball then.
    const float sine = std::sin(std::min(fov, fov / s.aspect));
    // A unit ball at distance D fills a half angle whose sine is 1 / D, so the narrower image
    // direction decides. An angle of pi/6 gives 1 / 0.5 = 2. This replaces the distance from the
    // record.
    distance = sine > 0.0f ? std::max(1.0f, 1.0f / sine) : 1.0f;
  }
  c.sphereCentre = Vector(0.0f, distance, 0.0f);
  setClipping(*fdata);
}

// The inner camera is borrowed: samplers hold the pointer and do not delete it, so it has to
// outlive them.
CameraSampler *createCameraSampler(int cameraType, int orthographic, LumoCamera *inner) {
  if (orthographic) return new (std::nothrow) OrthoCameraSampler(inner);
  switch (cameraType) {
  case 1: return new (std::nothrow) SphericalCameraSampler(inner);
  case 2: return new (std::nothrow) CylindricalCameraSampler(inner);
  case 3: return new (std::nothrow) CylindricalOrthoCameraSampler(inner);
  case 4: return new (std::nothrow) BoxCameraSampler(inner);
  case 5: return new (std::nothrow) FishEyeCameraSampler(inner);
  case 6: return new (std::nothrow) WarpedSphericalCameraSampler(inner);
  case 7: return new (std::nothrow) OrthoCameraSampler(inner);
  case 8: return new (std::nothrow) PinholeCameraSampler(inner);
  default: return new (std::nothrow) PinholeCameraSampler(nullptr);
  }
}

} // namespace LumoMisc
