// The XSITex value noise (27 table reads, no division) against one octave of
// the shared Perlin noise at the same points. The ratio it is about is the
// time per value-noise call over the time per Perlin call: the XSITex
// patterns call the value noise where the other libraries' patterns call the
// Perlin noise, so the ratio is what a pattern's noise costs against theirs.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "plugins/textures/TexXSI/xsi_noise.h"
#include "plugins/textures/base/perlin_noise.h"

namespace {

struct NoisePoints {
  std::vector<float> xyz;
  NoisePoints() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    xyz.resize(3 * 4096);
    for (float &v : xyz) v = d(rng);
  }
};

const NoisePoints &noisePoints() {
  static const NoisePoints points;
  return points;
}

void XsiValueNoise(benchmark::State &state) {
  const std::vector<float> &p = noisePoints().xyz;
  LumoTextures::xsiNoiseTable();
  for (auto _ : state)
    for (size_t i = 0; i < p.size(); i += 3)
      benchmark::DoNotOptimize(LumoTextures::xsiValueNoise(p[i], p[i + 1], p[i + 2]));
  state.SetItemsProcessed(state.iterations() * int64_t(p.size() / 3));
}

void PerlinOctave(benchmark::State &state) {
  const std::vector<float> &p = noisePoints().xyz;
  LumoTextures::PerlinNoise noise;
  noise.init();
  const LumoTextures::NoiseParams block;
  for (auto _ : state)
    for (size_t i = 0; i < p.size(); i += 3) benchmark::DoNotOptimize(noise.noise(block, p[i], p[i + 1], p[i + 2]));
  state.SetItemsProcessed(state.iterations() * int64_t(p.size() / 3));
}

BENCHMARK(XsiValueNoise);
BENCHMARK(PerlinOctave);

} // namespace

BENCHMARK_MAIN();
