// The measured BRDF's image lookup and its half-vector lobe.
#include "plugins/brdf/base/measured_brdf.h"

#include <algorithm>
#include <cmath>

#include "lumo/bitmap_buffer_interface.h"

namespace LUtils {

namespace {

constexpr float kSampledPi = 3.1415927f;
constexpr float kSampledHalfPi = 1.5707964f;
constexpr float kSampledTwoPi = 6.2831855f;
// Below this the lobe's probability of a light direction is taken as none.
constexpr float kMinLightDot = 1e-8f;
// Views closer than this to the normal use the fixed x/y frame.
constexpr float kPoleCos = 0.999999f;
constexpr int kFitAngles = 200;
constexpr float kFitStartExponent = 20.0f;
constexpr int kFitUpdates = 15;
constexpr int kFitHalvings = 30;

float turnFraction(float y, float x) {
  float f = std::atan2(y, x) / kSampledTwoPi;
  return f < 0.0f ? f + 1.0f : f;
}
float clampTo(float x, float lo, float hi) { return std::min(hi, std::max(lo, x)); }
bool finite(const Color &c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b); }
float maxChannel(const Color &c) { return std::max(c.r, std::max(c.g, c.b)); }

// The frame about a view: A towards its azimuth, B across it, Z the normal.
void viewFrame(const Vector &v, Vector &a, Vector &b) {
  if (v.z > kPoleCos) {
    a = Vector(1.0f, 0.0f, 0.0f);
    b = Vector(0.0f, 1.0f, 0.0f);
    return;
  }
  const float s = std::sqrt(v.x * v.x + v.y * v.y);
  a = Vector(v.x / s, v.y / s, 0.0f);
  b = Vector(v.y / s, -v.x / s, 0.0f);
}

float lobeProbability(float e, float cosPowE, const Vector &l, const Vector &h) {
  const float lh = dotf(l, h);
  return lh < kMinLightDot ? 0.0f : (e + 1.0f) * cosPowE * 0.25f / lh;
}

} // namespace

Color MeasuredBRDFBitmap::lookup(const Vector &l, const Vector &v) const {
  if (!bitmap || dThetaSamples <= 0 || tileHeight <= 0 || width <= 0 || height <= 0) return Color(0.0f);
  const Vector h = normalize(l + v);
  const float rxy = std::sqrt(h.x * h.x + h.y * h.y);
  if (!(rxy > 0.0f)) return Color(0.0f);
  const Vector t(h.y / rxy, -h.x / rxy, 0.0f);
  const Vector b = normalize(crossf(h, t));
  float phiH = std::atan2(h.y, h.x) / kSampledPi * 0.5f;
  if (phiH < 0.0f) phiH += 1.0f;
  const float phiD = std::fabs(std::atan2(dotf(v, b), dotf(v, t))) / kSampledPi;
  const float thetaH = std::acos(clampTo(h.z, -1.0f, 1.0f)) / kSampledHalfPi;
  const float thetaD = std::acos(clampTo(dotf(v, h), -1.0f, 1.0f)) / kSampledHalfPi;
  if (!std::isfinite(phiD) || !std::isfinite(thetaD) || !std::isfinite(thetaH)) return Color(0.0f);
  const int i = int(clampTo(std::floor(thetaD * float(dThetaSamples)), 0.0f, float(dThetaSamples - 1)));
  const float x = float(i * tileWidth) + clampTo(thetaH * float(tileWidth), 0.0f, float(tileWidth));
  const int g = int(clampTo(std::floor(phiH * float(tileHeight)), 0.0f, float(tileHeight - 1)));
  const float y = float(g * dPhiSamples) + clampTo(phiD * float(dPhiSamples), 0.0f, float(dPhiSamples));
  AColor c;
  bitmap->getBitmapColor(c, x / float(width), y / float(height), 0);
  return c.color;
}

ViewCoords viewCoordsOf(const Vector &v) {
  ViewCoords vc;
  vc.c = v.z;
  vc.phi = turnFraction(v.y, v.x);
  return vc;
}

void HalfVectorLobe::fitExponent() {
  float f[kFitAngles];
  float c[kFitAngles];
  float fmax = 0.0f;
  const float s45 = std::sin(kSampledPi / 4.0f);
  const Vector view(0.0f, 0.0f, 1.0f);
  for (int k = kFitAngles - 1; k >= 0; --k) {
    c[k] = 1.0f - ((float(k) + 0.5f) / float(kFitAngles)) * s45;
    const Vector h(std::sqrt(1.0f - c[k] * c[k]), 0.0f, c[k]);
    const Vector light = h * (2.0f * dotf(view, h)) - view;
    f[k] = bitmap ? maxChannel(bitmap->lookup(light, view)) : 0.0f;
    fmax = std::max(fmax, f[k]);
  }
  exponent = kFitStartExponent;
  // A black slice gives nothing to fit.
  if (!(fmax > 0.0f)) return;
  // Newton's update e -= G / H on the squared error, at most kFitUpdates
  // times, stopping where |H| < 1e-12. The error is not convex in the
  // exponent: where it curves downwards (H <= 0, a flat or wide slice seen
  // from 20) the update points uphill, towards lobes so narrow that every
  // probability underflows. There, and where an update does not lower the
  // error, a guarded step goes downhill instead; where the plain updates
  // converge the guard never acts.
  const auto squaredError = [&](float e) {
    double sum = 0.0;
    for (int k = 0; k < kFitAngles; ++k) {
      const double r = double(std::pow(c[k], e - 1.0f)) - double(f[k] / fmax);
      sum += r * r;
    }
    return sum;
  };
  double error = squaredError(exponent);
  for (int update = 0; update < kFitUpdates; ++update) {
    double G = 0.0, H = 0.0;
    for (int k = 0; k < kFitAngles; ++k) {
      const float p = std::pow(c[k], exponent - 1.0f);
      const float r = p - f[k] / fmax;
      const float lc = std::log(c[k]);
      const float g = lc * p;
      G += 2.0 * double(r) * double(g);
      H += 2.0 * (double(g) * double(g) + double(r) * double(g) * double(lc));
    }
    if (std::fabs(H) < 1e-12) break;
    // Where the error curves downwards the Newton step points uphill; go
    // downhill by a unit step instead, then halve until the error drops.
    double step = H > 0.0 ? -G / H : (G > 0.0 ? -1.0 : 1.0);
    float next = exponent;
    double nextError = error;
    for (int halving = 0; halving < kFitHalvings && !(nextError < error); ++halving, step *= 0.5) {
      next = float(double(exponent) + step);
      nextError = std::isfinite(next) && next > 0.0f ? squaredError(next) : error;
    }
    if (!(nextError < error)) break;
    exponent = next;
    error = nextError;
  }
}

float HalfVectorLobe::toLobeCoords(const Vector &v, const Vector &l, ViewCoords &view, LobeCoords &lobe) const {
  view = viewCoordsOf(v);
  const Vector h = normalize(v + l);
  Vector a, b;
  viewFrame(v, a, b);
  lobe.u1 = std::pow(h.z, exponent + 1.0f);
  lobe.u2 = turnFraction(dotf(h, b), dotf(h, a));
  return lobeProbability(exponent, std::pow(h.z, exponent), l, h);
}

float HalfVectorLobe::fromLobeCoords(const LobeCoords &lobe, const ViewCoords &view, Vector &v, Vector &l) const {
  const float s = std::sqrt(std::max(0.0f, 1.0f - view.c * view.c));
  const float ang = kSampledTwoPi * view.phi;
  v = Vector(std::cos(ang) * s, std::sin(ang) * s, view.c);
  Vector a, b;
  viewFrame(v, a, b);
  const float cosH = std::pow(lobe.u1, 1.0f / (exponent + 1.0f));
  const float sinH = std::sqrt(std::max(0.0f, 1.0f - cosH * cosH));
  const float psi = kSampledTwoPi * lobe.u2;
  const Vector h = a * (std::cos(psi) * sinH) + b * (std::sin(psi) * sinH) + Vector(0.0f, 0.0f, cosH);
  const Vector nv = -v;
  l = nv - h * (2.0f * dotf(nv, h));
  return lobeProbability(exponent, std::pow(lobe.u1, exponent / (exponent + 1.0f)), l, h);
}

Color HalfVectorLobe::resampledValue(const LobeCoords &lobe, const ViewCoords &view, bool &valid) const {
  Vector v, l;
  const float p = fromLobeCoords(lobe, view, v, l);
  valid = l.z >= 0.0f && v.z >= 0.0f && p > 0.0f;
  if (!valid || !bitmap) return Color(0.0f);
  const Color c = bitmap->lookup(l, v) * (1.0f / p);
  return finite(c) ? c : Color(0.0f);
}

Color HalfVectorLobe::value(const Vector &v, const Vector &l) const {
  ViewCoords view;
  LobeCoords lobe;
  const float p = toLobeCoords(v, l, view, lobe);
  bool valid = false;
  const Color c = resampledValue(lobe, view, valid) * p;
  return valid && finite(c) ? c : Color(0.0f);
}

} // namespace LUtils
