// The GI frame's camera: the sequence's camera or the frame's pinhole.
#include "plugins/misc/NewGI/camera_view.h"

#include <cmath>

#include "plugins/misc/NewGI/lt_buffer.h"

namespace LumoNewGI {

// setup copies the frame's pinhole and, if the sequence has a camera, asks it for the centre ray;
// ray and mapScreenPoint then pick the same source. They depend on the sizes and scale set here,
// so setup comes first.
void CameraView::setup(LUtils::LumoSequenceData *sd, LUtils::LumoFrameData *fd) {
  camera = sd ? sd->camera : nullptr;
  camToWorld = fd ? fd->camToWorld : LUtils::Transform(1);
  worldToCam = camToWorld.inverse();
  width = fd ? float(fd->img_width) : 0.0f;
  height = fd ? float(fd->img_height) : 0.0f;
  const float half = std::tan(fd && fd->fov > 0.0f ? fd->fov * 0.5f : kUnsetHalfFov);
  // With a width of 640 and a half-angle tangent of 0.5, one pixel spans 2 x 0.5 / 640 =
  // 0.0015625.
  scale = width > 0.0f ? 2.0f * half / width : 0.0f;
  position = camToWorld.offs;
  view = LUtils::normalize(camToWorld.m * Vector(0.0f, 0.0f, -1.0f));
  if (camera) {
    Vector o, d;
    // If the camera has no centre ray, the pinhole's position and view set above stay.
    if (ray(0.5 * width, 0.5 * height, o, d, nullptr)) {
      position = o;
      view = LUtils::normalize(d);
    }
  }
}

bool CameraView::ray(double x, double y, Vector &origin, Vector &direction, Vector *derivs) const {
  if (camera) {
    LUtils::CameraRay r;
    double nearDist = 0.0, farDist = 1e18;
    LUtils::Color weight(1.0f);
    Vector diffs[4];
    if (!camera->getScreenRay(x, y, 0.0, 0.0f, 0.0f, r, nearDist, farDist, derivs ? diffs : nullptr, weight))
      return false;
    origin = r.origin;
    direction = r.direction;
    if (derivs) {
      derivs[0] = diffs[2];
      derivs[1] = diffs[3];
    }
    return true;
  }
  if (scale <= 0.0f) return false;
  // Left unnormalised at z = -1, so a pixel step changes it by a constant vector, the derivatives
  // below.
  const Vector cam(float(x - 0.5 * width) * scale, float(0.5 * height - y) * scale, -1.0f);
  origin = camToWorld.offs;
  direction = camToWorld.m * cam;
  if (derivs) {
    derivs[0] = camToWorld.m * Vector(scale, 0.0f, 0.0f);
    derivs[1] = camToWorld.m * Vector(0.0f, -scale, 0.0f);
  }
  return true;
}

void CameraView::mapScreenPoint(const Vector &p, float *position) const {
  position[0] = position[1] = 0.0f;
  if (camera) {
    camera->mapScreenPoint(p, position);
    return;
  }
  const Vector c = worldToCam * p;
  // Written negated so that a NaN depth is rejected along with points beside or behind the camera.
  if (!(c.z < 0.0f) || scale <= 0.0f) return;
  position[0] = 0.5f * width + c.x / (-c.z * scale);
  position[1] = 0.5f * height - c.y / (-c.z * scale);
}

} // namespace LumoNewGI
