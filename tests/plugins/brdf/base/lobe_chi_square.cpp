// The chi-square of sampled directions against a lobe's density, compiled
// optimised: the drawing and binning of a million directions a call.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/plugins/brdf/base/brdf_test_support.h"
#include "tests/support/uniform_float.h"

namespace brdftest {

// Compares drawn counts with the integrated density on a grid of 12 angle by 8 azimuth bins around
// r, plus one bin for the rest. r must be a unit vector, since its dot product is taken as a
// cosine. density is relative to 1 / (2 pi), so a constant 1 over a hemisphere integrates to 1.
double lobeChiSquare(const Vector &r, double width, const std::function<Vector(float, float)> &draw,
                     const std::function<double(const Vector &)> &density, int samples, int &bins) {
  Vector bu, bv;
  arbitraryFrame(r, bu, bv);
  const int nt = 12, np = 8;
  const double maxAngle = std::min(3.0 * width, testPi);
  std::vector<double> observed(nt * np + 1, 0.0), expected(nt * np + 1, 0.0);
  std::mt19937 rng(11);
  const LumoTest::UniformFloat uni(0.0f, 1.0f);
  for (int i = 0; i < samples; ++i) {
    const float s1 = uni(rng), s2 = uni(rng);
    const Vector d = normalize(draw(s1, s2));
    // Rounding can push the dot product just past 1, where acos gives NaN.
    const double ang = std::acos(std::max(-1.0, std::min(1.0, double(dotf(d, r)))));
    if (ang >= maxAngle) {
      observed[nt * np] += 1;
      continue;
    }
    double phi = std::atan2(double(dotf(d, bv)), double(dotf(d, bu)));
    if (phi < 0) phi += 2 * testPi;
    // A tiny negative phi can round to exactly 2 pi after the shift above, which would give index
    // 8; the limits keep both indices on the grid.
    const int it = std::min(nt - 1, int(ang / maxAngle * nt));
    const int ip = std::min(np - 1, int(phi / (2 * testPi) * np));
    observed[it * np + ip] += 1;
  }
  double inside = 0.0;
  const int sub = 24;
  for (int it = 0; it < nt; ++it) {
    for (int ip = 0; ip < np; ++ip) {
      double sum = 0.0;
      for (int a = 0; a < sub; ++a) {
        // Midpoint rule with 24 by 24 points per bin; sin(ang) below is the solid angle factor.
        const double ang = (it + (a + 0.5) / sub) * maxAngle / nt;
        for (int c = 0; c < sub; ++c) {
          const double phi = (ip + (c + 0.5) / sub) * 2 * testPi / np;
          const Vector d =
              r * float(std::cos(ang)) + (bu * float(std::cos(phi)) + bv * float(std::sin(phi))) * float(std::sin(ang));
          sum += density(d) / (2 * testPi) * std::sin(ang);
        }
      }
      const double area = (maxAngle / nt) * (2 * testPi / np) / (sub * sub);
      expected[it * np + ip] = sum * area * samples;
      inside += sum * area;
    }
  }
  // The rest bin gets what the grid leaves of a total of 1, held at zero against integration
  // error.
  expected[nt * np] = std::max(0.0, 1.0 - inside) * samples;
  double chi = 0.0;
  bins = 0;
  for (size_t k = 0; k < observed.size(); ++k) {
    // Chi-square is unreliable for small expected counts, so these bins are left out and not
    // counted in bins.
    if (expected[k] < 5.0) continue;
    chi += (observed[k] - expected[k]) * (observed[k] - expected[k]) / expected[k];
    ++bins;
  }
  return chi;
}


} // namespace brdftest
