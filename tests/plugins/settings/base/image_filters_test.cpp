// The antialiasing kernels against their closed forms: values at the listed
// points, symmetry, support, integrals by quadrature and the Catmull-Rom
// partition of unity.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "plugins/settings/base/image_filters.h"

using namespace LUtils;

namespace {

constexpr double kQuadPi = 3.14159265358979323846;

// Midpoint rule over the square [-h, h]^2 with n x n cells.
double planeIntegral(ImageFilter &f, double h, int n) {
  const double step = 2.0 * h / n;
  double sum = 0.0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) sum += f.getWeight(-h + (i + 0.5) * step, -h + (j + 0.5) * step);
  return sum * step * step;
}

TEST(ImageFilters, KernelsAtTheirListedPoints) {
  BoxFilter box;
  box.radius = 0.75f;
  EXPECT_EQ(box.getWeight(-0.75, 0.0), 1.0f);
  EXPECT_EQ(box.getWeight(0.75, 0.0), 0.0f);
  EXPECT_EQ(box.getWeight(0.0, -0.75), 1.0f);
  EXPECT_EQ(box.getWeight(0.0, 0.75), 0.0f);
  EXPECT_EQ(box.getWeight(0.7, 0.7), 1.0f); // a square, not a disc

  DiscFilter disc;
  EXPECT_EQ(disc.getRadius(), 0.75f);
  EXPECT_EQ(disc.getWeight(0.75, 0.0), 1.0f);
  EXPECT_EQ(disc.getWeight(0.7500001, 0.0), 0.0f);
  EXPECT_EQ(disc.getWeight(0.6, 0.45), 1.0f);

  TriangleFilter triangle;
  triangle.radius = 1.0f;
  EXPECT_FLOAT_EQ(triangle.getWeight(0.5, 0.0), 0.5f);
  EXPECT_FLOAT_EQ(triangle.getWeight(0.3, 0.4), 0.5f);
  EXPECT_EQ(triangle.getWeight(0.0, 0.0), 1.0f);

  SincLanczosFilter sinc;
  sinc.radius = 2.0f;
  EXPECT_EQ(sinc.getWeight(0.0, 0.0), 1.0f);
  // sinc(pi r) sinc(pi r / R) at r = 0.5: (2 / pi) x (sin(pi / 4) / (pi / 4)).
  EXPECT_NEAR(sinc.getWeight(0.5, 0.0), (2.0 / kQuadPi) * (std::sin(kQuadPi / 4) / (kQuadPi / 4)), 1e-6);

  LanczosFilter lanczos;
  lanczos.radius = 1.5f;
  EXPECT_EQ(lanczos.getWeight(0.0, 0.0), 1.0f);
  // At r = R: sin(pi) / pi, about 0 but not cut off.
  const double atEdge = lanczos.getWeight(1.5, 0.0);
  EXPECT_NEAR(atEdge, std::sin(double(kFilterPi)) / double(kFilterPi), 1e-7);
  EXPECT_NE(atEdge, 0.0);
  EXPECT_EQ(lanczos.getWeight(1.5001, 0.0), 0.0f);
  EXPECT_NEAR(lanczos.getWeight(0.75, 0.0), 2.0 / kQuadPi, 1e-6);

  CatmullRomFilter cr;
  EXPECT_EQ(cr.getRadius(), 4.0f);
  EXPECT_EQ(cr.getWeight(0.0, 0.0), 1.0f);
  EXPECT_NEAR(cr.getWeight(1.0, 0.0), 0.0, 1e-7);
  EXPECT_EQ(cr.getWeight(2.0, 0.0), 0.0f);
  EXPECT_EQ(cr.getWeight(0.0, 2.5), 0.0f);
  EXPECT_EQ(cr.getWeight(3.9, 0.0), 0.0f);
  // The negative lobe of the cubic: (c((5 - c)c - 8) + 4) / 2 at c = 1.5.
  EXPECT_FLOAT_EQ(cr.getWeight(1.5, 0.0), -0.0625f);
}

// The Catmull-Rom cubic interpolates: its shifts by whole pixels sum to 1
// everywhere, and so its integral along a line is 1.
TEST(ImageFilters, CatmullRomIsAPartitionOfUnity) {
  CatmullRomFilter cr;
  for (double x : {0.0, 0.1, 0.25, 0.5, 0.8, 0.999}) {
    double sum = 0.0;
    for (int k = -3; k <= 3; ++k) sum += cr.getWeight(x - k, 0.0);
    EXPECT_NEAR(sum, 1.0, 1e-6) << x;
  }
  const int n = 4000;
  double line = 0.0;
  for (int i = 0; i < n; ++i) line += cr.getWeight(-2.0 + (i + 0.5) * 4.0 / n, 0.0);
  EXPECT_NEAR(line * 4.0 / n, 1.0, 1e-5);
}

TEST(ImageFilters, GaussianOfSizeThree) {
  GaussianFilter g;
  g.radius = 3.0f * 0.5f;
  g.setSigmaFromRadius();
  EXPECT_EQ(g.twoSigmaSquared, 1.125f);
  EXPECT_FLOAT_EQ(g.twoPiSigmaSquared, 1.125f * kFilterPi);
  EXPECT_FLOAT_EQ(g.getWeight(0.0, 0.0), float(1.0 / (1.125 * kQuadPi)));
  // exp(-r^2 / 1.125) / (1.125 pi) at r = 1.
  EXPECT_NEAR(g.getWeight(0.6, 0.8), std::exp(-1.0 / 1.125) / (1.125 * kQuadPi), 1e-6);
  // Not cut off at the radius.
  EXPECT_GT(g.getWeight(2.0, 0.0), 0.0f);
  // A normalised density: its plane integral is 1.
  EXPECT_NEAR(planeIntegral(g, 6.0, 600), 1.0, 1e-3);
}

// Integrals with closed forms: a disc of area pi R^2, a cone of volume
// pi R^2 / 3, a square of side 2R.
TEST(ImageFilters, PlaneIntegralsMatchTheirShapes) {
  DiscFilter disc;
  disc.radius = 1.0f;
  EXPECT_NEAR(planeIntegral(disc, 1.2, 1200), kQuadPi, 2e-3);
  TriangleFilter triangle;
  triangle.radius = 2.0f;
  EXPECT_NEAR(planeIntegral(triangle, 2.2, 1000), kQuadPi * 4.0 / 3.0, 1e-3);
  BoxFilter box;
  box.radius = 0.75f;
  EXPECT_NEAR(planeIntegral(box, 1.0, 800), 2.25, 1e-9);
}

// Radially symmetric kernels: equal weights under reflection and swap of the
// axes, none beyond the radius (the Gaussian has no cut-off, the
// Catmull-Rom support ends at half its radius).
TEST(ImageFilters, SymmetryAndSupport) {
  struct Row {
    std::function<std::unique_ptr<ImageFilter>()> make;
    float radius;
    float support;
  };
  const std::vector<Row> rows = {
      {[] { return std::make_unique<DiscFilter>(); }, 1.3f, 1.3f},
      {[] { return std::make_unique<TriangleFilter>(); }, 1.3f, 1.3f},
      {[] { return std::make_unique<LanczosFilter>(); }, 1.3f, 1.3f},
      {[] { return std::make_unique<SincLanczosFilter>(); }, 2.2f, 2.2f},
      {[] { return std::make_unique<CatmullRomFilter>(); }, 4.0f, 2.0f},
  };
  const double points[][2] = {{0.1, 0.2}, {0.5, 0.3}, {0.9, 0.05}, {0.2, 0.7}, {1.1, 0.4}};
  for (size_t k = 0; k < rows.size(); ++k) {
    std::unique_ptr<ImageFilter> f = rows[k].make();
    f->radius = rows[k].radius;
    for (const auto &p : points) {
      const float w = f->getWeight(p[0], p[1]);
      EXPECT_EQ(f->getWeight(-p[0], p[1]), w) << k;
      EXPECT_EQ(f->getWeight(p[0], -p[1]), w) << k;
      EXPECT_FLOAT_EQ(f->getWeight(p[1], p[0]), w) << k;
    }
    const double s = rows[k].support;
    for (double a : {0.0, 0.7, 1.6, 3.0}) {
      const double x = (s + 1e-4) * std::cos(a), y = (s + 1e-4) * std::sin(a);
      EXPECT_EQ(f->getWeight(x, y), 0.0f) << k << " " << a;
    }
  }
}

// A radius of 0 divides by nothing: only the centre weighs, and by 1.
TEST(ImageFilters, ZeroRadiusWeighsOnlyTheCentre) {
  TriangleFilter triangle;
  LanczosFilter lanczos;
  SincLanczosFilter sinc;
  GaussianFilter gaussian;
  ImageFilter *kernels[] = {&triangle, &lanczos, &sinc, &gaussian};
  for (ImageFilter *f : kernels) {
    f->radius = 0.0f;
    if (f == &gaussian) gaussian.setSigmaFromRadius();
    EXPECT_EQ(f->getWeight(0.0, 0.0), 1.0f);
    EXPECT_EQ(f->getWeight(0.1, 0.0), 0.0f);
    EXPECT_EQ(f->getWeight(0.0, -2.0), 0.0f);
  }
  EXPECT_EQ(gaussian.twoSigmaSquared, 0.0f);
}

} // namespace
