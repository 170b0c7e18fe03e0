// NURBS surface evaluation against a brute-force sum of Cox–de Boor basis
// products over the whole control net: the time of one point of a bicubic
// 12 × 12 patch. The ratio evaluator / brute force is what it is about;
// the evaluator touches only the (p + 1)(q + 1) points of its span. The
// normal (two derivative runs more) is timed beside it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "plugins/geometry/base/nurbs/nurbs_surface_evaluator.h"

namespace {

constexpr int benchNet = 12;

const LUtils::NurbsSurfaceData &benchSurface() {
  static const LUtils::NurbsSurfaceData s = [] {
    LUtils::NurbsSurfaceData d;
    d.allocate(3, 3, benchNet, benchNet, false, false);
    for (int i = 0; i < benchNet; ++i)
      for (int j = 0; j < benchNet; ++j) {
        const double w = 1.0 + 0.25 * std::sin(i + 3.0 * j);
        d.cvs[i][j] = LUtils::HomogeneousPoint(i * w, j * w, std::cos(0.7 * i + j) * w, w);
      }
    return d;
  }();
  return s;
}

double basis(const std::vector<double> &U, int i, int p, double t) {
  if (p == 0) return (U[i] <= t && t < U[i + 1]) ? 1.0 : 0.0;
  double sum = 0.0;
  if (U[i + p] > U[i]) sum += (t - U[i]) / (U[i + p] - U[i]) * basis(U, i, p - 1, t);
  if (U[i + p + 1] > U[i + 1]) sum += (U[i + p + 1] - t) / (U[i + p + 1] - U[i + 1]) * basis(U, i + 1, p - 1, t);
  return sum;
}

double benchParam(int k) { return std::fmod(0.6180339887 * k, 1.0) * (benchNet - 3); }

void Evaluator(benchmark::State &state) {
  LUtils::NurbsSurfaceEvaluator e;
  e.init(benchSurface());
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(e.evalPoint(benchParam(k), benchParam(k + 7)));
    ++k;
  }
}

void EvaluatorNormal(benchmark::State &state) {
  LUtils::NurbsSurfaceEvaluator e;
  e.init(benchSurface());
  LUtils::Vector n, du, dv;
  int k = 0;
  for (auto _ : state) {
    e.evalNormal(benchParam(k), benchParam(k + 7), n, du, dv);
    benchmark::DoNotOptimize(n);
    ++k;
  }
}

void BruteForce(benchmark::State &state) {
  const LUtils::NurbsSurfaceData &s = benchSurface();
  int k = 0;
  for (auto _ : state) {
    const double u = benchParam(k), v = benchParam(k + 7);
    LUtils::HomogeneousPoint r(0, 0, 0, 0);
    for (int i = 0; i < benchNet; ++i) {
      const double bu = basis(s.uKnots, i, 3, u);
      for (int j = 0; j < benchNet; ++j) {
        const double b = bu * basis(s.vKnots, j, 3, v);
        r.x += b * s.cvs[i][j].x;
        r.y += b * s.cvs[i][j].y;
        r.z += b * s.cvs[i][j].z;
        r.w += b * s.cvs[i][j].w;
      }
    }
    benchmark::DoNotOptimize(r);
    ++k;
  }
}

} // namespace

BENCHMARK(Evaluator);
BENCHMARK(EvaluatorNormal);
BENCHMARK(BruteForce);
BENCHMARK_MAIN();
