// The ray and point mappings of the camera models and their exact ray
// differentials.
#include "plugins/misc/base/camera_models.h"

#include <cmath>

namespace LumoMisc {

using LUtils::crossf;
using LUtils::dotf;
using LUtils::normalize;

namespace {

// Turns an image position and a lens sample into a world ray, and for the flat projections maps
// world points back to pixels. Apart from the mirror ball, the models build an unnormalised
// direction from the right, view and up axes and pass it to finishRay with its raw per-pixel
// derivatives; finishRay normalises it and unitDerivative corrects the derivatives for that. The
// mirror ball intersects and reflects its ray first and derives its own differentials. Axes and
// scales must be set before rays are requested, because the const ray functions only read them.
constexpr float kCamPi = 3.1415927f;
constexpr float kCamTwoPi = 6.2831855f;
const Vector kZeroVector(0.0f, 0.0f, 0.0f);

// The ray of an unnormalised direction with its derivatives along x and y.
void finishRay(CameraRay &ray, const Vector &origin, const Vector &d, Vector *diffs, const Vector &dox,
               const Vector &doy, const Vector &ddx, const Vector &ddy) {
  // The inputs ddx and ddy belong to the direction before normalising, so callers can pass plain
  // derivatives of d. The origin derivatives are stored as given.
  ray.origin = origin;
  ray.direction = normalize(d);
  if (!diffs) return;
  diffs[0] = dox;
  diffs[1] = doy;
  diffs[2] = unitDerivative(d, ddx);
  diffs[3] = unitDerivative(d, ddy);
}

} // namespace

// Applies the quotient rule: (|d|² dd - d (d·dd)) / |d|³, which drops the part of dd that only
// stretches d. For d = (0, 0, 2) and dd = (1, 0, 0), l2 is 4 and k is 1/8, giving (0.5, 0, 0). The
// products run in double to limit cancellation.
Vector unitDerivative(const Vector &d, const Vector &dd) {
  const double l2 = double(dotf(d, d));
  // Written as a negated test so that a NaN length gives the zero vector too, as a zero length
  // does.
  if (!(l2 > 0.0)) return kZeroVector;
  const double l = std::sqrt(l2), dot = double(dotf(d, dd));
  const double k = 1.0 / (l2 * l);
  return Vector(float((l2 * dd.x - d.x * dot) * k), float((l2 * dd.y - d.y * dot) * k),
                float((l2 * dd.z - d.z * dot) * k));
}

bool Camera::getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU,
                           const float *lensV, bool differentials) const {
  packet.marker = 1;
  bool all = true;
  for (int i = 0; i < packet.count; ++i) {
    CameraRay ray;
    // Four vectors per sample: sample 2 writes entries 8 to 11. Null when either the caller or the
    // packet wants no differentials.
    Vector *d = differentials && packet.differentials ? packet.differentials + 4 * i : nullptr;
    if (!getScreenRay(xs[i], ys[i], lensU[i], lensV[i], ray, d)) all = false;
    if (packet.origins) packet.origins[i] = ray.origin;
    if (packet.directions) packet.directions[i] = ray.direction;
  }
  return all;
}

void Camera::setLookAt(const Vector &pos, const Vector &target, const Vector &upVector) {
  position = pos;
  view = normalize(target - pos);
  Vector r = crossf(view, upVector);
  // A view along up has no right axis of its own: take the world axis least
  // aligned with the view to build one.
  if (!(r.lengthSqr() > 1e-20f)) {
    // The first axis with a component below 0.5 is taken. If x and y both reach 0.5, a unit view
    // has |z| of at most about 0.71, so z cannot be parallel to it. A view and up of (0, 1, 0)
    // take the x axis and give right = (0, 0, -1).
    const Vector a = std::fabs(view.x) < 0.5f   ? Vector(1.0f, 0.0f, 0.0f)
                     : std::fabs(view.y) < 0.5f ? Vector(0.0f, 1.0f, 0.0f)
                                                : Vector(0.0f, 0.0f, 1.0f);
    r = crossf(view, a);
  }
  right = normalize(r);
  // Rebuilt from the other two axes, because the given up vector need not be perpendicular to the
  // view.
  up = normalize(crossf(right, view));
}

// Stores the axes as given, neither normalised nor made perpendicular; the mappings multiply by
// them directly, so scaled axes would scale the image.
void Camera::setFrame(const Vector &pos, const Vector &v, const Vector &u, const Vector &r) {
  position = pos;
  view = v;
  up = u;
  right = r;
}

void Camera::setClipping(bool on, float nearDistance, float farDistance) {
  clipping = on;
  nearClip = nearDistance;
  farClip = farDistance;
}

bool PinholeCamera::getScreenRay(double x, double y, float lensU, float lensV, CameraRay &ray, Vector *diffs) const {
  // The square root spreads samples evenly over the disc's area when centreBias is 1. A smaller
  // exponent pushes them outwards: lensU = 0.25 gives a radius of 0.5 at 1 and about 0.71 at 0.5.
  const float r = std::sqrt(std::pow(lensU, centreBias));
  float lx, ly;
  if (bladesOn && bladeCount > 0) {
    const float n = float(bladeCount);
    // One lens number picks both the polygon edge and the place along it. With 5 blades, lensV =
    // 0.5 gives 2.5: edge 2, halfway between its corners.
    const float k = std::floor(lensV * n), t = lensV * n - k;
    const float t0 = kCamTwoPi * k / n + bladeRotation, t1 = kCamTwoPi * (k + 1.0f) / n + bladeRotation;
    lx = r * ((1.0f - t) * std::cos(t0) + t * std::cos(t1));
    ly = r * ((1.0f - t) * std::sin(t0) + t * std::sin(t1));
  } else {
    const float phi = kCamTwoPi * lensV;
    lx = r * std::cos(phi);
    ly = r * std::sin(phi);
  }
  lx *= aperture;
  ly *= aperture;
  // An anisotropy of exactly +-1 would flatten the lens to a line and divide by zero.
  if (anisotropy > 0.0f && anisotropy < 1.0f) {
    // Stretching one axis by the factor that shrinks the other keeps the lens area: 0.5 doubles lx
    // and halves ly. An anisotropy of 0 takes the other branch with a factor of 1.
    lx /= 1.0f - anisotropy;
    ly *= 1.0f - anisotropy;
  } else if (anisotropy <= 0.0f && anisotropy > -1.0f) {
    lx *= 1.0f + anisotropy;
    ly /= 1.0f + anisotropy;
  }
  const float f = focalDistance;
  const float sx = float((x - imageWidth * 0.5) * hscale * f), sy = float((y - imageHeight * 0.5) * vscale * f);
  // Runs from the lens point to the pixel's point on the plane at depth f, so rays of one pixel
  // meet there whatever their lens sample, which is what puts that plane in focus. The lens offset
  // is constant per pixel step and drops out of the derivatives.
  const Vector d = right * (sx - lx) + up * (sy - ly) + view * f;
  finishRay(ray, position + right * lx + up * ly, d, diffs, kZeroVector, kZeroVector, right * (hscale * f),
            up * (vscale * f));
  return true;
}

// Inverts getScreenRay for a ray through the lens centre. With a width of 640 and hscale 0.01, a
// point at depth 2 and 1 to the right lands at x = 320 + 0.5 / 0.01 = 370.
bool PinholeCamera::imagePosition(const Vector &p, float &x, float &y) const {
  const Vector d = p - position;
  const float z = dotf(d, view);
  // Behind the camera, and in its plane where the projection has no value.
  if (!(z > 0.0f)) {
    x = y = 0.0f;
    return false;
  }
  x = imageWidth * 0.5f + dotf(d, right) / z / hscale;
  y = imageHeight * 0.5f + dotf(d, up) / z / vscale;
  return true;
}

// Drops the in-front result, so a point behind the camera reads as (0, 0), just like one that
// really maps to that corner.
void PinholeCamera::mapToScreen(const Vector &p, float &x, float &y) const { imagePosition(p, x, y); }

Vector PinholeCamera::projectPoint(const Vector &p) const {
  const Vector d = p - position;
  const float z = dotf(d, view);
  // The sign of the third component tells a caller whether the point lies in front of the camera.
  return Vector(imageWidth * 0.5f + dotf(d, right) / z / hscale, imageHeight * 0.5f + dotf(d, up) / z / vscale,
                1.0f / z);
}

bool OrthoCamera::getScreenRay(double x, double y, float, float, CameraRay &ray, Vector *diffs) const {
  // The pixel moves the origin over the view rectangle while the direction stays the view axis, so
  // only the origin has derivatives. Row 0 is the top edge, half a viewHeight up.
  const Vector o =
      position + right * float((x * invWidth - 0.5) * viewWidth) + up * float((0.5 - y * invHeight) * viewHeight);
  finishRay(ray, o, view, diffs, right * (viewWidth * invWidth), up * (-viewHeight * invHeight), kZeroVector,
            kZeroVector);
  return true;
}

void OrthoCamera::mapToScreen(const Vector &p, float &x, float &y) const {
  const Vector d = p - position;
  // Uses width where the ray uses invWidth, so the two have to be set together. With a viewWidth
  // of 10 and 640 pixels, a point 2.5 to the right gives (0.25 + 0.5) * 640 = 480.
  x = (dotf(d, right) / viewWidth + 0.5f) * width;
  y = (0.5f - dotf(d, up) / viewHeight) * height;
}

void SphereCamera::angles(double x, double y, float &phi, float &b) const {
  // The quarter turn makes the image centre phi = pi/2, where the cosine vanishes and the ray runs
  // along the view axis.
  phi = float(kCamTwoPi * (hscale * (x - width * 0.5) + 0.25));
  b = float(2.0 * vscale * (height * 0.5 - y));
  // A very tall field of view folds back over the poles.
  if (b < -1.0f) b += 2.0f;
  if (b > 1.0f) b -= 2.0f;
}

bool SphereCamera::getScreenRay(double x, double y, float, float, CameraRay &ray, Vector *diffs) const {
  float phi, b;
  angles(x, y, phi, b);
  const float beta = b * kCamPi * 0.5f;
  const float cp = std::cos(phi), sp = std::sin(phi), cb = std::cos(beta), sb = std::sin(beta);
  const Vector d = right * (-cp * cb) + view * (sp * cb) + up * sb;
  // Per-pixel steps of the two angles: b changes by -2 * vscale per row and beta is b * pi/2. The
  // fold in angles adds a constant, so it leaves these steps alone.
  const float dphi = kCamTwoPi * hscale, dbeta = -vscale * kCamPi;
  finishRay(ray, position, d, diffs, kZeroVector, kZeroVector, (right * (sp * cb) + view * (cp * cb)) * dphi,
            (right * (cp * sb) - view * (sp * sb) + up * cb) * dbeta);
  return true;
}

bool WarpedSphereCamera::getScreenRay(double x, double y, float, float, CameraRay &ray, Vector *diffs) const {
  float phi, b;
  angles(x, y, phi, b);
  // Here b is the sine of the elevation and c its cosine, so equal row steps cover equal solid
  // angle. The clamp stops rounding of b just past 1 from making the root NaN.
  const float c = std::sqrt(std::fmax(0.0f, 1.0f - b * b));
  const float cp = std::cos(phi), sp = std::sin(phi);
  const Vector d = right * (-cp * c) + view * (sp * c) + up * b;
  const float dphi = kCamTwoPi * hscale, db = -2.0f * vscale;
  // At the poles c has no finite derivative; the direction's change is then along up alone.
  const float dc = c > 0.0f ? -b / c : 0.0f;
  finishRay(ray, position, d, diffs, kZeroVector, kZeroVector, (right * (sp * c) + view * (cp * c)) * dphi,
            (right * (-cp * dc) + view * (sp * dc) + up) * db);
  return true;
}

bool CylindricCamera::getScreenRay(double x, double y, float, float, CameraRay &ray, Vector *diffs) const {
  // Positive angles turn to the left: with a horizontalAngle of pi, x = 0 gives pi/2 and a
  // direction of -right.
  const float alpha = float((0.5 - x * invWidth) * horizontalAngle);
  const float ca = std::cos(alpha), sa = std::sin(alpha), dalpha = -invWidth * horizontalAngle;
  const Vector ddx = (view * -sa - right * ca) * dalpha;
  const float h = float(0.5 - y * invHeight);
  // Height in the image either tilts the direction from a single point or lifts the origin with a
  // level direction; the vertical derivative goes to whichever of the two moves.
  if (pointMode) {
    finishRay(ray, position, view * ca - right * sa + up * (h * vscale), diffs, kZeroVector, kZeroVector, ddx,
              up * (-invHeight * vscale));
  } else {
    finishRay(ray, position + up * (h * viewHeight), view * ca - right * sa, diffs, kZeroVector,
              up * (-invHeight * viewHeight), ddx, kZeroVector);
  }
  return true;
}

bool BoxCamera::getScreenRay(double x, double y, float, float, CameraRay &ray, Vector *diffs) const {
  // Positions in cells, 0 to 3 across and 0 to 4 down. With 640 by 480 pixels, (320, 180) becomes
  // (1.5, 1.5), the middle of the front face, and looks straight along view.
  const float gx = float(x * cellsX), gy = float(y * cellsY);
  const float mx = margin * cellsX, my = margin * cellsY;
  // Each face: the local vector (along right, view, up) and its change per cell in x and y.
  Vector l, lx, ly;
  // The margin is in pixels and becomes cells here. It lets a face's outer edges reach slightly
  // into the empty corner cells, where its plane is simply continued.
  const bool middleRow = gy >= 1.0f - my && gy <= 2.0f + my;
  const bool middleColumn = gx >= 1.0f - mx && gx <= 2.0f + mx;
  if (gx <= 1.0f && middleRow) {
    l = Vector(-0.5f, gx - 0.5f, 1.5f - gy), lx = Vector(0.0f, 1.0f, 0.0f), ly = Vector(0.0f, 0.0f, -1.0f);
  } else if (gx >= 2.0f && middleRow) {
    l = Vector(0.5f, 2.5f - gx, 1.5f - gy), lx = Vector(0.0f, -1.0f, 0.0f), ly = Vector(0.0f, 0.0f, -1.0f);
  } else if (middleColumn && gy <= 1.0f) {
    l = Vector(gx - 1.5f, gy - 0.5f, 0.5f), lx = Vector(1.0f, 0.0f, 0.0f), ly = Vector(0.0f, 1.0f, 0.0f);
  } else if (middleColumn && gy >= 3.0f) {
    l = Vector(gx - 1.5f, -0.5f, gy - 3.5f), lx = Vector(1.0f, 0.0f, 0.0f), ly = Vector(0.0f, 0.0f, 1.0f);
  } else if (middleColumn && gy > 2.0f && gy <= 3.0f) {
    l = Vector(gx - 1.5f, 2.5f - gy, -0.5f), lx = Vector(1.0f, 0.0f, 0.0f), ly = Vector(0.0f, -1.0f, 0.0f);
  } else if (gx >= 1.0f && gx <= 2.0f && gy >= 1.0f && gy <= 2.0f) {
    l = Vector(gx - 1.5f, 0.5f, 1.5f - gy), lx = Vector(1.0f, 0.0f, 0.0f), ly = Vector(0.0f, 0.0f, -1.0f);
  } else {
    // The empty corners of the cross, such as pixel (0, 0), have no ray.
    return false;
  }
  auto world = [this](const Vector &v) { return right * v.x + view * v.y + up * v.z; };
  finishRay(ray, position, world(l), diffs, kZeroVector, kZeroVector, world(lx) * cellsX, world(ly) * cellsY);
  return true;
}

void FishEyeCamera::setLookAt(const Vector &pos, const Vector &target, const Vector &upVector) {
  Camera::setLookAt(pos, target, upVector);
  // Reversing two axes keeps the handedness. The ball then sits behind the camera, and the central
  // ray reflects off it towards the target.
  view = -view;
  right = -right;
}

void FishEyeCamera::setFrame(const Vector &pos, const Vector &v, const Vector &u, const Vector &r) {
  Camera::setFrame(pos, -v, u, -r);
}

bool FishEyeCamera::getScreenRay(double x, double y, float lensU, float lensV, CameraRay &ray, Vector *diffs) const {
  const float phi = kCamTwoPi * lensV, rl = std::sqrt(lensU) * aperture;
  const Vector origin(std::cos(phi) * rl, 0.0f, std::sin(phi) * rl);
  const Vector d(float(-(x - centreX) * hscale), 1.0f, float(-(y - centreY) * vscale));
  const Vector o = origin - sphereCentre;
  const float b = dotf(o, d), c = dotf(o, o) - 1.0f, dd = dotf(d, d);
  const float e = b * b - c * dd;
  // No ray when the lens point is inside the ball or the line misses or barely grazes it; the
  // bound on e also keeps the later division by se finite.
  if (c < 0.0f || e < 1e-6f) return false;
  const float se = std::sqrt(e);
  // The smaller root is the near side of the ball. With the centre at distance 2 and the central
  // pixel, b = -2, c = 3 and e = 1, so t = 1.
  const float t = (-b - se) / dd;
  const Vector hit = origin + d * t, n = hit - sphereCentre;
  // A curve of 1 gives k = 2, the ordinary mirror reflection; at 2, k is 0 and the ray carries
  // straight on.
  const float k = 2.0f * (2.0f - curve), dn = dotf(d, n);
  const Vector reflected = d * curve - n * (k * dn);
  auto world = [this](const Vector &v) { return right * v.x + view * v.y + up * v.z; };
  const Vector worldDir = world(reflected);
  // Uses the hit relative to the ball's centre, so rays start on a unit sphere around the camera
  // position. The centre is constant, so the derivative of the hit serves for the origin.
  ray.origin = position + world(n);
  ray.direction = normalize(worldDir);
  if (!diffs) return true;
  // The hit, its normal and the reflection moved by one pixel step along a
  // local direction change dv.
  auto step = [&](const Vector &dv, Vector &dOrigin, Vector &dDir) {
    const float db = dotf(o, dv), ddd = 2.0f * dotf(d, dv);
    const float de = 2.0f * b * db - c * ddd;
    // Differentiates t = (-b - se) / dd by the quotient rule; the origin is fixed, so only changes
    // of d enter.
    const float dt = (-db - de / (2.0f * se)) / dd - t * ddd / dd;
    const Vector dhit = d * dt + dv * t;
    const Vector dr = dv * curve - (n * (dotf(dv, n) + dotf(d, dhit)) + dhit * dn) * k;
    dOrigin = world(dhit);
    dDir = unitDerivative(worldDir, world(dr));
  };
  step(Vector(-hscale, 0.0f, 0.0f), diffs[0], diffs[2]);
  step(Vector(0.0f, 0.0f, -vscale), diffs[1], diffs[3]);
  return true;
}

} // namespace LumoMisc
