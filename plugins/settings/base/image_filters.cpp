// The weights of the antialiasing kernels.
#include "plugins/settings/base/image_filters.h"

#include <cmath>

namespace LUtils {

namespace {

// Below this a sinc argument is taken as 0 (sinc 1).
constexpr double kSincEpsilon = 1e-6;

// Expects t >= 0, which the callers ensure by passing pi times a square root; the one-sided test
// would give 1 for a negative t.
double sinc(double t) { return t <= kSincEpsilon ? 1.0 : std::sin(t) / t; }

// The weight of a kernel of radius 0: only the centre counts.
float centreOnly(double r2) { return r2 == 0.0 ? 1.0f : 0.0f; }

} // namespace

float DiscFilter::getWeight(double x, double y) {
  const float rr = radius * radius;
  return double(rr) >= x * x + y * y ? 1.0f : 0.0f;
}

// Boxes of radius 0.5 set one pixel apart share no border: x = -0.5 counts here, x = 0.5 belongs
// to the next pixel.
float BoxFilter::getWeight(double x, double y) {
  const double r = radius;
  return -r <= x && x < r && -r <= y && y < r ? 1.0f : 0.0f;
}

float TriangleFilter::getWeight(double x, double y) {
  const double r2 = x * x + y * y;
  if (radius == 0.0f) return centreOnly(r2);
  if (r2 > double(radius) * double(radius)) return 0.0f;
  return float(1.0 - std::sqrt(r2) / double(radius));
}

float LanczosFilter::getWeight(double x, double y) {
  const double r2 = x * x + y * y;
  if (radius == 0.0f) return centreOnly(r2);
  if (r2 > double(radius) * double(radius)) return 0.0f;
  return float(sinc(double(kFilterPi) * std::sqrt(r2) / double(radius)));
}

float SincLanczosFilter::getWeight(double x, double y) {
  const double r2 = x * x + y * y;
  if (radius == 0.0f) return centreOnly(r2);
  if (r2 > double(radius) * double(radius)) return 0.0f;
  // The first sinc is zero at whole-pixel distances. With R = 1.5 and r = 0.75, a is 2.356 and the
  // weight is 0.300 x 0.637 = 0.191.
  const double a = double(kFilterPi) * std::sqrt(r2);
  return float(sinc(a) * sinc(a / double(radius)));
}

float CatmullRomFilter::getWeight(double x, double y) {
  const float c = std::sqrt(float(x * x + y * y)) * 4.0f / radius;
  // Both pieces reach 0 at c = 1, and the second again at c = 2. Between them the weight is
  // negative: c = 1.5 gives -0.0625.
  if (c < 1.0f) return (c * c * (3.0f * c - 5.0f) + 2.0f) * 0.5f;
  if (c < 2.0f) return (c * ((5.0f - c) * c - 8.0f) + 4.0f) * 0.5f;
  return 0.0f;
}

float GaussianFilter::getWeight(double x, double y) {
  const double r2 = x * x + y * y;
  if (!(twoSigmaSquared > 0.0f)) return centreOnly(r2);
  return std::exp(float(-r2 / double(twoSigmaSquared))) / twoPiSigmaSquared;
}

// getWeight reads just these two terms, so a later change of radius has no effect until this runs
// again. Radius 3 gives sigma 1.5 and the terms 4.5 and 14.14.
void GaussianFilter::setSigmaFromRadius() {
  const float sigma = radius * 0.5f;
  twoSigmaSquared = 2.0f * sigma * sigma;
  twoPiSigmaSquared = twoSigmaSquared * kFilterPi;
}

} // namespace LUtils
