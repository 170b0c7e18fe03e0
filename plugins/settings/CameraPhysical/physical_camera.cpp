// The physical camera's states, lens rays and shutter.
#include "plugins/settings/CameraPhysical/physical_camera.h"

#include <algorithm>
#include <cmath>

#include "lumo/frame_data.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"

namespace LUtils {

namespace {

constexpr float kPi = 3.1415927f;
// Frames per second without output options.
constexpr float kDefaultFps = 30.0f;
// Exposure constant of the camera's light meter.
constexpr float kMeterConstant = 0.008333334f;
// Below this the focal length or the focus-plane term has no ray.
constexpr float kLensEpsilon = 1e-6f;
// The step of the ray differentials, in pixels.
constexpr float kDifferentialStep = 0.01f;
// The widest field of view reported.
constexpr float kWidestFov = 0.99f * kPi;

// a / b, or 0 where b is 0: a zero f-number, shutter speed, frame rate or
// white-balance channel, or a focus distance equal to the focal length,
// gives 0 terms instead of infinities, so rays and colours stay finite.
float quotient(float a, float b) { return b != 0.0f ? a / b : 0.0f; }

// Null without sequence data or without the interface. computeState then leaves lengths in
// millimetres and the exposure unscaled.
SequenceDataUnitsInfo *unitsOf(LumoSequenceData *sd) {
  return sd ? static_cast<SequenceDataUnitsInfo *>(sd->newInterface(EXT_SDATA_UNITSINFO)) : nullptr;
}

SequenceDataOutputOptions *outputOf(LumoSequenceData *sd) {
  return sd ? static_cast<SequenceDataOutputOptions *>(sd->newInterface(EXT_SDATA_OUTPUT_OPTIONS)) : nullptr;
}

// A uniform point of the unit disc.
void sampleDisc(float r, float v, float &x, float &y) {
  // The square root keeps the density even, because area grows with the square of the radius: r =
  // 0.25 gives radius 0.5, and that inner disc holds a quarter of the area.
  const float radius = std::sqrt(r), angle = 2.0f * kPi * v;
  x = radius * std::cos(angle);
  y = radius * std::sin(angle);
}

// A uniform point of the regular n-gon with a corner at angle rot.
void sampleBlades(int n, float rot, float r, float v, float &x, float &y) {
  // v picks one of the n triangles around the centre, and its remainder a place along that
  // triangle's outer edge. With n = 5 and v = 0.5, t is 2.5, so the point lies towards the middle
  // of the edge between corners 2 and 3.
  const float t = float(n) * v, k = std::floor(t), f = t - k;
  const float a1 = 2.0f * kPi * k / float(n) + rot, a2 = 2.0f * kPi * (k + 1.0f) / float(n) + rot;
  const float s = std::sqrt(r);
  x = s * ((1.0f - f) * std::cos(a1) + f * std::cos(a2));
  y = s * ((1.0f - f) * std::sin(a1) + f * std::sin(a2));
}

} // namespace

// Stores the address only, so the record must outlive its use here. Clearing the flag also turns
// lens shift off in lensRay until renderBegin sets it again.
void PhysicalCamera::setParams(const CameraPhysicalParams *p) {
  params = p;
  rendering = 0;
}

// Turns the parameters into the quantities rays need. Without parameters the state is all zeros,
// which lensRay rejects through its focal-length test.
CameraState PhysicalCamera::computeState(LumoSequenceData *sd) const {
  CameraState s{};
  if (!params) return s;
  const CameraPhysicalParams &p = *params;
  SequenceDataUnitsInfo *units = unitsOf(sd);
  SequenceDataOutputOptions *output = outputOf(sd);
  // Scene units per millimetre: a metersScale of 0.01 makes a unit 10 mm, so u is 0.1 and a 36 mm
  // film gate becomes 3.6 units.
  const float u = units ? quotient(1.0f, float(units->metersScale) * 1000.0f) : 1.0f;
  s.filmWidth = p.film_width * u;
  s.focalLength = p.focal_length * u;
  s.zoom = p.zoom_factor;
  s.distortion = p.distortion;
  s.displayThreshold = p.dof_display_threshold;
  // Both distances are already in scene units, so neither is multiplied by u.
  s.focusDistance = p.specify_focus ? p.focus_distance : p.target_distance;
  s.apertureDiameter = quotient(s.focalLength, p.f_number);
  // The thin-lens equation solved for the image side. With the default 40 mm lens focused at 200,
  // 1 / (0.025 - 0.005) = 50.
  s.imageDistance = quotient(1.0f, quotient(1.0f, s.focalLength) - quotient(1.0f, s.focusDistance));
  s.lensShift = p.lens_shift;
  const float m = quotient(s.focusDistance, s.imageDistance);
  // Focusing close moves the lens away from the film and dims the image, so the f-number grows by
  // (m + 1) / m. With the defaults m = 200 / 50 = 4, and f/8 acts as f/10. Focused exactly at the
  // focal length, m is 0, and so is the exposure.
  const float effectiveF = quotient(m + 1.0f, m) * p.f_number;
  float e = quotient(kMeterConstant, effectiveF * effectiveF);
  s.vignetting = p.vignetting;
  s.shutterOffset = 0.0f;
  s.bladeCount = p.blades_enable ? p.blades_num : 0;
  s.bladeRotation = kPi * p.blades_rotation / 180.0f;
  s.centerBias = p.center_bias;
  s.anisotropy = p.anisotropy;
  const float fps = output ? output->framesPerSecond : kDefaultFps;
  // Each type expresses its opening in frames: a movie angle of 180 degrees is 0.5 frame, and
  // video adds its latency to one full frame.
  switch (p.type) {
  case shutterMovie:
    s.shutterLength = p.shutter_angle / 360.0f;
    s.shutterOffset = p.shutter_offset / 360.0f;
    break;
  case shutterVideo: s.shutterLength = p.latency * fps + 1.0f; break;
  default: s.shutterLength = quotient(fps, p.shutter_speed); break;
  }
  // Dividing by the frame rate turns frames into seconds, so for a still camera the rate cancels
  // and 1 / shutter_speed remains. Defaults without units give 0.00008333 / 300 * 200, about
  // 0.0000556.
  e = quotient(s.shutterLength, fps) * e * p.ISO;
  if (units) e = quotient(e, float(units->photometricScale));
  // The multiplier is the inverse of the white colour, scaled to a mean of 1 so that balancing
  // does not change the overall level. White (1, 0.5, 0.5) inverts to (1, 2, 2), with mean 5/3,
  // and ends as (0.6, 1.2, 1.2).
  Color w(quotient(1.0f, p.white_balance.r), quotient(1.0f, p.white_balance.g), quotient(1.0f, p.white_balance.b));
  const float mean = (w.r + w.g + w.b) / 3.0f;
  w = Color(quotient(w.r, mean), quotient(w.g, mean), quotient(w.b, mean));
  s.colorMultiplier = p.exposure ? w * e : w;
  return s;
}

CameraState PhysicalCamera::interpolateState(double t) const {
  const int n = states.count();
  // With no frame states, the state kept by the last computeFov stands in, or zeros before any
  // such call.
  if (n == 0) return currentState;
  if (n == 1) return states[0];
  // The states are spread evenly over the frame. With three of them, t = 0.75 gives x = 1.5, which
  // is halfway between states 1 and 2.
  const double x = double(n - 1) * t;
  const int k = std::clamp(int(std::floor(x)), 0, n - 1);
  // At t = 1 there is no following state to blend with, so this return keeps the read of k + 1
  // inside the table.
  if (k == n - 1) return states[n - 1];
  const float f = float(x - k);
  const CameraState &a = states[k], &b = states[k + 1];
  auto mix = [f](float p, float q) { return (1.0f - f) * p + f * q; };
  // The copy supplies what cannot be blended, the vignetting switch and the blade count, from the
  // earlier state. A new blendable field needs its own mix line, or it will step between states.
  CameraState s = a;
  s.filmWidth = mix(a.filmWidth, b.filmWidth);
  s.apertureDiameter = mix(a.apertureDiameter, b.apertureDiameter);
  s.imageDistance = mix(a.imageDistance, b.imageDistance);
  s.focalLength = mix(a.focalLength, b.focalLength);
  s.focusDistance = mix(a.focusDistance, b.focusDistance);
  s.zoom = mix(a.zoom, b.zoom);
  s.distortion = mix(a.distortion, b.distortion);
  s.displayThreshold = mix(a.displayThreshold, b.displayThreshold);
  for (int i = 0; i < 3; ++i) s.colorMultiplier[i] = mix(a.colorMultiplier[i], b.colorMultiplier[i]);
  s.shutterLength = mix(a.shutterLength, b.shutterLength);
  s.shutterOffset = mix(a.shutterOffset, b.shutterOffset);
  s.lensShift = mix(a.lensShift, b.lensShift);
  s.bladeRotation = mix(a.bladeRotation, b.bladeRotation);
  s.centerBias = mix(a.centerBias, b.centerBias);
  s.anisotropy = mix(a.anisotropy, b.anisotropy);
  return s;
}

bool PhysicalCamera::lensRay(double x, double y, float u, float v, const CameraState &s, Color *colour,
                             CameraRay &ray) const {
  if (std::fabs(s.focalLength) < kLensEpsilon) {
    ray.origin = ray.direction = Vector(0.0f, 0.0f, 0.0f);
    return false;
  }
  bool valid = true;
  // Negative because a lens inverts the image. With the defaults it is -200 / 40 = -5, so the film
  // edge at x = 0.5, 18 mm out, focuses at px = -90.
  const double m = -double(s.focusDistance) / double(s.focalLength);
  float px = float(double(s.filmWidth) * x * m / double(s.zoom));
  float py = float(double(s.filmWidth) * y * m / double(s.zoom));
  // Distortion bends the surface of focus: 0 keeps it a flat plane at the focus distance, and 1
  // makes it a sphere of that radius around the lens. Once the distorted term uses up the square,
  // no point exists there.
  const float q = s.focusDistance * s.focusDistance - s.distortion * (px * px + py * py);
  float pz = 0.0f;
  // On failure pz stays 0 and the ray is still filled in, which computeFov relies on because it
  // ignores the result.
  if (q > kLensEpsilon) pz = std::sqrt(q);
  else valid = false;
  // Lens shift tilts the plane of focus about the x axis without stretching it. With a shift of
  // 0.75, g is 1.25, so a height of 50 becomes 40 and adds 30 to the depth, and 40 and 30 again
  // span 50.
  const float g = std::sqrt(s.lensShift * s.lensShift + 1.0f);
  if (rendering) {
    py /= g;
    pz += s.lensShift * py;
  }
  const Vector focus(px, py, -pz);

  const float b = s.centerBias;
  // The exponent moves lens samples outwards for a positive bias and inwards for a negative one. A
  // bias of 1 gives 0.5, so u = 0.25 becomes 0.5; a bias of -1 gives 2, so it becomes 0.0625.
  const float beta = b > 0.0f ? 1.0f / (1.0f + b) : 1.0f - b;
  const float r = std::pow(u, beta);
  float lx, ly;
  if (s.bladeCount == 0) sampleDisc(r, v, lx, ly);
  else sampleBlades(s.bladeCount, s.bladeRotation, r, v, lx, ly);
  const float a = s.anisotropy;
  // One axis is stretched and the other shrunk by the same factor, which keeps the aperture's
  // area. At 0.5, x doubles and y halves; at -0.5 the reverse happens.
  if (a > 0.0f) {
    const float A = 1.0f / (1.0f - a);
    lx *= A;
    ly /= A;
  } else {
    const float A = 1.0f / (1.0f + a);
    lx /= A;
    ly *= A;
  }
  const Vector lens = Vector(lx, ly, 0.0f) * (s.apertureDiameter / 2.0f);

  // The film lies at +z, behind the lens, and is tilted as the focus plane is. For an unshifted
  // lens sampled at its centre, c is minus the squared cosine of the angle to the axis, and
  // squaring it gives cos^4: a film point as far off axis as the focal length is scaled by 0.25.
  if (colour && s.vignetting) {
    Vector film(float(double(s.filmWidth) * x), float(double(s.filmWidth) * y), s.focalLength);
    film.y /= g;
    film.z += s.lensShift * film.y;
    const Vector d = lens - film;
    const float c = quotient(d.z * s.focalLength, d.lengthSqr());
    *colour *= c * c;
  }
  ray.origin = lens;
  // Runs from the lens to the point in focus without being normalised, so every lens sample for
  // one film position meets at that point.
  ray.direction = focus - lens;
  return valid;
}

bool PhysicalCamera::screenRay(double px, double py, float u, float v, double time, Color *colour,
                               CameraRay &ray) const {
  LumoFrameData *fd = renderer ? renderer->getFrameData() : nullptr;
  // Without a renderer, a frame or a real image size the ray is left unwritten, so callers must
  // check the result.
  if (!fd || fd->img_width <= 0 || fd->img_height <= 0) return false;
  const double W = fd->img_width, H = fd->img_height;
  const double ratio = fd->devAspect != 0.0f ? H / (W * double(fd->devAspect)) : 0.0;
  // Both axes are scaled by the image width, and x is flipped to undo the lens inversion. For 640
  // by 480 with devAspect 1, pixel (0, 0) maps to x = 0.5 and y = -0.375.
  const double x = (W / 2.0 - px) / W;
  const double y = (py - H / 2.0) * ratio / H;
  const bool valid = lensRay(x, y, u, v, interpolateState(time), colour, ray);
  ray.direction = normalize(ray.direction);
  ray.origin = fd->camToWorld.transformPoint(ray.origin);
  ray.direction = fd->camToWorld.transformDir(ray.direction);
  return valid;
}

// Traces the wanted ray and four neighbours a hundredth of a pixel away. If any of them fails, it
// returns 0 with none of the caller's outputs changed.
int PhysicalCamera::getScreenRay(double x, double y, double time, float lensU, float lensV, CameraRay &ray,
                                 double &minDistance, double &maxDistance, Vector *differentials, Color &colour) {
  const double h = kDifferentialStep;
  CameraRay centre, x0, x1, y0, y1;
  Color c = colour;
  // Only the centre ray is given the colour, so vignetting is applied once. It multiplies the
  // value passed in, which the caller must therefore have set.
  if (!screenRay(x, y, lensU, lensV, time, &c, centre) || !screenRay(x - h, y, lensU, lensV, time, nullptr, x0) ||
      !screenRay(x + h, y, lensU, lensV, time, nullptr, x1) || !screenRay(x, y - h, lensU, lensV, time, nullptr, y0) ||
      !screenRay(x, y + h, lensU, lensV, time, nullptr, y1))
    return 0;
  colour = c;
  ray = centre;
  if (differentials) {
    // The neighbours lie one step on either side, so the difference covers 0.02 pixel. The order
    // is origin by x, origin by y, direction by x, direction by y. All five rays share one lens
    // sample and time, so their origins coincide and the first two come out as zero.
    const float twoH = 2.0f * kDifferentialStep;
    differentials[0] = (x1.origin - x0.origin) / twoH;
    differentials[1] = (y1.origin - y0.origin) / twoH;
    differentials[2] = (x1.direction - x0.direction) / twoH;
    differentials[3] = (y1.direction - y0.direction) / twoH;
  }
  minDistance = 0.0;
  maxDistance = 1e18;
  return 1;
}

int PhysicalCamera::getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *lensU,
                                  const float *lensV, int differentials) {
  return fillScreenRays(*this, packet, xs, ys, lensU, lensV, differentials);
}

void PhysicalCamera::renderBegin(LumoRenderer *r) {
  // Turns on lens shift in lensRay until renderEnd or setParams clears it.
  rendering = 1;
  renderer = r;
  LumoSequenceData *sd = r ? r->getSequenceData() : nullptr;
  if (!sd) return;
  LumoParams::Moblur &mb = sd->params.moblur;
  mb.reserved2 = mb.subdivs;
  sd->params.dof.subdivs = mb.subdivs;
}

float PhysicalCamera::computeFov(LumoSequenceData *sd) {
  // Writes the shared current state, so this must not run while rays are being traced.
  currentState = computeState(sd);
  CameraRay left, right;
  // A lens sample of u = 0 is the lens centre, so the aperture does not affect the angle. With the
  // defaults the edges meet the focus plane at -90 and 90, 200 away, which gives about 48.5
  // degrees.
  lensRay(-0.5, 0.0, 0.0f, 0.0f, currentState, nullptr, left);
  lensRay(0.5, 0.0, 0.0f, 0.0f, currentState, nullptr, right);
  const float lengths = left.direction.length() * right.direction.length();
  // Without two directions the field is taken as the widest.
  float c = lengths > 0.0f ? dotf(left.direction, right.direction) / lengths : -1.0f;
  // Written as a negated test so that a NaN is caught too. Together with the upper limit below, it
  // keeps acos within its domain.
  if (!(c >= -1.0f)) c = -1.0f;
  c = std::min(c, 1.0f);
  return std::min(std::acos(c), kWidestFov);
}

// Prepares what the render threads read for this frame: the states, the field of view and, with
// motion blur on, the shutter interval. It must finish before rays are traced.
void PhysicalCamera::frameBegin(LumoRenderer *r) {
  renderer = r;
  LumoSequenceData *sd = r ? r->getSequenceData() : nullptr;
  LumoFrameData *fd = r ? r->getFrameData() : nullptr;
  const bool moblur = sd && sd->params.moblur.on;
  // At least one state: later steps read the first.
  const int n = moblur ? std::max(1, sd->params.moblur.geom_samples) : 1;
  states.setCount(n);
  for (int i = 0; i < n; ++i) states[i] = computeState(sd);
  if (fd) fd->fov = computeFov(sd);
  // Without motion blur the frame's start and end times are left as they are.
  if (!moblur || !fd) return;
  SequenceDataOutputOptions *output = outputOf(sd);
  LumoParams::Moblur &mb = sd->params.moblur;
  const double s = output ? double(quotient(mb.duration, output->framesPerSecond)) : 1.0;
  const CameraState &first = states[0];
  mb.duration = first.shutterLength;
  const double t = fd->t, length = double(first.shutterLength) * s;
  // Places the opening around the frame time: video ends there, a still camera starts there, and a
  // movie camera starts after its offset. Without output options, a movie shutter of 0.5 with
  // offset 0.25 at time 10 runs from 10.25 to 10.75.
  switch (params ? params->type : shutterStill) {
  case shutterVideo:
    mb.bias = 1.0f;
    fd->frameEnd = t;
    fd->frameStart = t - length;
    break;
  case shutterMovie: {
    mb.bias = 0.0f;
    const double o = double(first.shutterOffset) * s;
    fd->frameStart = t + o;
    fd->frameEnd = t + o + length;
    break;
  }
  default:
    mb.bias = 0.0f;
    fd->frameStart = t;
    fd->frameEnd = t + length;
    break;
  }
}

} // namespace LUtils
