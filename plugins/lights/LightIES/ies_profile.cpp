// IESProfile's lookup: the direction to the table's angles (with the
// symmetry folds of each photometric type), the floor indices, the bilinear
// and curved interpolations, and the points of the luminous opening.
#include "plugins/lights/LightIES/ies_profile.h"

#include <algorithm>
#include <cmath>

namespace LumoTextures {

namespace {

constexpr float kPi = 3.1415927f;
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// The largest index whose angle is ≤ x, 0 below the first angle and the
// last index from the last angle on.
size_t floorIndex(const std::vector<float> &a, double x) {
  if (!(x > a.front())) return 0;
  if (!(x < a.back())) return a.size() - 1;
  return size_t(std::upper_bound(a.begin(), a.end(), x, [](double v, float e) { return v < double(e); }) - a.begin()) -
         1;
}

double clamp01(double t) { return std::fmin(std::fmax(t, 0.0), 1.0); }

bool nearMirrorAngle(float a) {
  for (float m : {360.0f, 180.0f, 90.0f, 270.0f}) {
    if (std::fabs(a - m) < 1e-6f) return true;
  }
  return false;
}

} // namespace

float iesCurveSegment(const float x[4], const float y[4], float at) {
  if (x[2] - x[1] < 1e-5f) return y[1];
  const float den = (x[2] - x[0]) + (x[3] - x[1]);
  const float n = den > 0.0f ? (x[2] - x[1]) / den : 0.0f;
  const float cx = 0.5f * ((x[1] + n * (x[2] - x[0])) + (x[2] - n * (x[3] - x[1])));
  const float cy = 0.5f * ((y[1] + n * (y[2] - y[0])) + (y[2] - n * (y[3] - y[1])));
  // Outside the segment the curve would be extrapolated: the ends hold.
  const float q = std::fmin(std::fmax(at, x[1]), x[2]);
  const float m = cx - x[1];
  const float a = x[1] + x[2] - 2.0f * cx;
  float t;
  if (std::fabs(a) <= 1e-5f) {
    if (std::fabs(m) <= 1e-5f) return y[1];
    t = (q - x[1]) * 0.5f / m;
  } else {
    const float d = m * m - (x[1] - q) * a;
    if (d < 0.0f) return y[1];
    t = (std::sqrt(d) - m) / a;
  }
  const float s = 1.0f - t;
  return s * s * y[1] + 2.0f * t * s * cy + t * t * y[2];
}

// Neighbours along the horizontal angles. Past the last angle a table that
// ends on a plane of symmetry (90, 180, 270 or 360) goes on mirrored;
// another wraps round to its first angle at 360.
IESProfile::Step IESProfile::nextH(size_t i, int steps) const {
  const size_t n = hAngles.size();
  if (n == 1) return {0, hAngles[0]};
  const size_t pos = i + size_t(steps);
  if (pos < n) return {pos, hAngles[pos]};
  const float last = hAngles.back();
  if (nearMirrorAngle(last)) {
    const size_t back = pos - (n - 1);
    const size_t j = back < n ? n - 1 - back : 0;
    return {j, 2.0f * last - hAngles[j]};
  }
  const size_t j = (pos - n) % n;
  return {j, 360.0f + (hAngles[j] - hAngles.front())};
}

// Before the first angle the table goes on mirrored about it.
IESProfile::Step IESProfile::previousH(size_t i) const {
  if (i > 0) return {i - 1, hAngles[i - 1]};
  if (hAngles.size() == 1) return {0, hAngles[0]};
  return {1, 2.0f * hAngles[0] - hAngles[1]};
}

IESProfile::Step IESProfile::nextV(size_t j, int steps) const {
  const size_t k = std::min(j + size_t(steps), vAngles.size() - 1);
  return {k, vAngles[k]};
}

double IESProfile::horizontalFraction(size_t i, double h) const {
  if (hAngles.size() == 1) return 0.0;
  const double gap = double(nextH(i, 1).angle) - hAngles[i];
  return gap > 1e-6 ? clamp01((h - hAngles[i]) / gap) : 0.0;
}

double IESProfile::verticalFraction(size_t j, double g) const {
  if (vAngles.size() == 1) return 0.0;
  const double gap = double(nextV(j, 1).angle) - vAngles[j];
  return gap > 1e-6 ? clamp01((g - vAngles[j]) / gap) : 0.0;
}

// The curve along the horizontal angles through floor index i, on row j.
float IESProfile::curveH(size_t i, size_t j, float h) const {
  const Step s[4] = {previousH(i), {i, hAngles[i]}, nextH(i, 1), nextH(i, 2)};
  // Differences from the first angle, ascending already (the mirrored and
  // wrapped neighbours continue the table past its ends). A query before the
  // table's first angle stays negative, so the segment holds its first value
  // there instead of wrapping round to the far end.
  float x[4], y[4];
  for (int k = 0; k < 4; ++k) {
    x[k] = s[k].angle - s[0].angle;
    y[k] = value(s[k].index, j);
  }
  return iesCurveSegment(x, y, h - s[0].angle);
}

// The curve along the vertical angles through floor index j over the values
// y of its four rows (previous, j, next, next after next).
float IESProfile::curveV(size_t j, float g, const float y[4]) const {
  const float a0 = vAngles[j > 0 ? j - 1 : 0];
  const float x[4] = {0.0f, vAngles[j] - a0, nextV(j, 1).angle - a0, nextV(j, 2).angle - a0};
  return iesCurveSegment(x, y, g - a0);
}

float IESProfile::interpolateCurved(size_t i, size_t j, float h, float g) const {
  // The curves work in single precision, as the table does.
  const size_t nH = hAngles.size(), nV = vAngles.size();
  const size_t rows[4] = {j > 0 ? j - 1 : 0, j, nextV(j, 1).index, nextV(j, 2).index};
  const size_t i1 = nextH(i, 1).index;
  if (nH >= 4 && nV < 4) {
    const float c = float(verticalFraction(j, g));
    return (1.0f - c) * curveH(i, rows[1], h) + c * curveH(i, rows[2], h);
  }
  float y[4];
  for (int k = 0; k < 4; ++k) {
    if (nH >= 4) {
      y[k] = curveH(i, rows[k], h);
    } else {
      const float e = float(horizontalFraction(i, h));
      y[k] = (1.0f - e) * value(i, rows[k]) + e * value(i1, rows[k]);
    }
  }
  return curveV(j, g, y);
}

// Angles and fractions in double: a steep table would otherwise move by
// the rounding of single-precision angles.
float IESProfile::lookup(double h, double g, Mode mode) const {
  const size_t i = floorIndex(hAngles, h), j = floorIndex(vAngles, g);
  if (mode == nearest) return value(i, j);
  if (mode == curved && (hAngles.size() >= 4 || vAngles.size() >= 4)) {
    return interpolateCurved(i, j, float(h), float(g));
  }
  const size_t i1 = nextH(i, 1).index, j1 = nextV(j, 1).index;
  const double e = horizontalFraction(i, h), c = verticalFraction(j, g);
  return float((1.0 - e) * ((1.0 - c) * value(i, j) + c * value(i, j1)) +
               e * ((1.0 - c) * value(i1, j) + c * value(i1, j1)));
}

float IESProfile::intensity(const Vector &d, Mode mode) const {
  if (candela.empty() || (type != typeC && type != typeB && type != typeA)) return 1.0f;
  const double dx = d.x, dy = d.y, dz = d.z;
  double h, g;
  if (type == typeC) {
    double x = mirrorX ? std::fabs(dx) : dx;
    const double y = mirrorY ? std::fabs(dy) : dy;
    if (backHalf) x = -std::fabs(dx);
    h = std::atan2(y, x);
    if (h < 0.0) h += 2.0 * M_PI;
    g = std::acos(std::fmin(std::fmax(-dz, -1.0), 1.0));
  } else if (type == typeB) {
    h = std::atan2(dy, -dz);
    g = std::asin(std::fmin(std::fmax(dx, -1.0), 1.0));
  } else {
    h = std::atan2(dx, -dz);
    g = std::asin(std::fmin(std::fmax(dy, -1.0), 1.0));
  }
  // A half-range A or B table holds the positive side of a symmetric beam.
  if (type != typeC && mirrorY) h = std::fabs(h);
  return std::fmax(0.0f, lookup(h * kDegrees, g * kDegrees, mode)) / kPi;
}

Vector IESProfile::shapePoint(float u, float v, float metersScale) const {
  const float z = 2.0f * u - 1.0f, s = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
  const float phi = 2.0f * kPi * v, r = std::sqrt(u), psi = 2.0f * kPi * u;
  const float aw = std::fabs(width) * 0.5f, al = std::fabs(length) * 0.5f, ah = std::fabs(height) * 0.5f;
  Vector p(0.0f, 0.0f, 0.0f);
  switch (shape) {
  case 1: p = Vector((u - 0.5f) * width, (v - 0.5f) * length, 0.0f); break;
  case 2: p = Vector(std::cos(phi) * r * aw, std::sin(phi) * r * aw, 0.0f); break;
  case 3: p = Vector(std::cos(phi) * s * aw, std::sin(phi) * s * aw, z * aw); break;
  case 4: p = Vector(std::cos(psi) * aw, std::sin(psi) * aw, (v - 0.5f) * height); break;
  case 5: p = Vector(std::cos(psi) * ah, (v - 0.5f) * length, std::sin(psi) * ah); break;
  case 6: p = Vector((v - 0.5f) * width, std::cos(psi) * ah, std::sin(psi) * ah); break;
  case 7:
  case 8: p = Vector(std::cos(phi) * r * aw, std::sin(phi) * r * al, 0.0f); break;
  case 9:
  case 10: p = Vector(std::cos(phi) * s * aw, std::sin(phi) * s * al, z * ah); break;
  default: break;
  }
  if (unit == feet) p = p * 0.3048f;
  return metersScale != 0.0f ? p / metersScale : p;
}

} // namespace LumoTextures
