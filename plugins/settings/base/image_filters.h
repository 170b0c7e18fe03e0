// The antialiasing kernels of the image-filter settings: disc, box,
// triangle, Lanczos, sinc-windowed sinc, Catmull-Rom and Gaussian, each an
// ImageFilter whose weight depends on the offset (x, y) from the pixel
// centre, in pixels. getWeight is called from every render thread at once
// and only reads the kernel.
#pragma once

#include "lumo/render_interfaces.h"

// A radius of 0 would divide by zero in the triangle, Lanczos and sinc
// kernels: there they are 1 at the centre and 0 elsewhere.

namespace LUtils {

// The single-precision pi the kernels are written with.
constexpr float kFilterPi = 3.1415927f;

// 1 inside the disc of the radius (the radius squared in single precision),
// else 0.
class DiscFilter : public ImageFilter {
public:
  DiscFilter() { radius = 0.75f; }
  float getWeight(double x, double y) override;
};

// 1 on the half-open square [-R, R) x [-R, R), else 0.
class BoxFilter : public ImageFilter {
public:
  BoxFilter() { radius = 0.5f; }
  float getWeight(double x, double y) override;
};

// 1 - r/R inside the radius, else 0.
class TriangleFilter : public ImageFilter {
public:
  TriangleFilter() { radius = 1.0f; }
  float getWeight(double x, double y) override;
};

// sin(t)/t with t = pi r / R inside the radius, else 0.
class LanczosFilter : public ImageFilter {
public:
  LanczosFilter() { radius = 1.0f; }
  float getWeight(double x, double y) override;
};

// sinc(pi r) windowed by sinc(pi r / R) inside the radius, else 0.
class SincLanczosFilter : public ImageFilter {
public:
  SincLanczosFilter() { radius = 1.5f; }
  float getWeight(double x, double y) override;
};

// The Catmull-Rom cubic of c = 4 r / R: its support ends at c = 2, half the
// radius it reports.
class CatmullRomFilter : public ImageFilter {
public:
  CatmullRomFilter() { radius = 4.0f; }
  float getWeight(double x, double y) override;
};

// exp(-r^2 / (2 sigma^2)) / (2 pi sigma^2), not cut off at the radius. The
// two terms are set from the radius by setSigmaFromRadius; while sigma is 0
// (so also before) the kernel is 1 at the centre and 0 elsewhere.
class GaussianFilter : public ImageFilter {
public:
  GaussianFilter() { radius = 3.0f; }
  float getWeight(double x, double y) override;
  // sigma := radius / 2.
  void setSigmaFromRadius();

  float twoSigmaSquared = 0.0f;
  float twoPiSigmaSquared = 0.0f;
};

} // namespace LUtils
