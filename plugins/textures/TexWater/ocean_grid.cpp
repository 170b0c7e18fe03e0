/*
 * Builds a random wave spectrum once and turns it into a grid of heights for a given time. The
 * constructor fills the fixed amplitudes; evolve rotates each by its wave's phase, transforms the
 * result and stores the heights; heightAt interpolates between them. TexWater calls evolve at
 * frame begin and heightAt while shading, and since evolve overwrites the heights in place, the
 * two must not overlap. The grid is shared through the renderer and counted by its users.
 */
#include "plugins/textures/TexWater/ocean_grid.h"

#include <cmath>

#include "plugins/textures/TexWater/ocean_fft.h"
#include "plugins/textures/base/renderer_shared.h"
#include "plugins/textures/base/table_random.h"

namespace LumoTextures {

namespace {

// The spectrum's amplitude, a float widened, and the square of the largest
// wave's length (800 / 9.81 with 9.81 a float).
constexpr double oceanAmplitude = double(8e-5f);
constexpr double oceanL2 = 6650.310488982752;
constexpr float oceanGravity = 9.81f;
constexpr float oceanHalfRoot = 0.70710677f;

} // namespace

OceanGrid::OceanGrid(int size)
    : n(size), h0re(size_t(size) * size), h0im(size_t(size) * size), hre(size_t(size) * size),
      him(size_t(size) * size) {
  TableRandom random(1);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const double k2 = waveNumber2(i, j);
      // The wave of number 0 sits at i = j = n / 2 and would divide by zero; it gets no amplitude.
      const double p = k2 == 0.0 ? 0.0 : oceanAmplitude * std::exp(-1.0 / (oceanL2 * k2)) / (k2 * k2) * std::exp(-std::sqrt(k2));
      double a, b, s;
      // Draws points until one falls inside the unit circle, then turns it into two normally
      // distributed numbers (the polar method). Rejected draws advance the generator too, so the
      // loop order fixes the ocean.
      do {
        a = 2.0 * random.next() / 32767.0 - 1.0;
        b = 2.0 * random.next() / 32767.0 - 1.0;
        s = a * a + b * b;
      } while (!(s < 1.0));
      const double f = std::sqrt(-2.0 * std::log(s) / s);
      const double root = std::sqrt(p);
      // The roundings to float are part of the result; without them the heights would change in
      // their last digits.
      h0re[i * n + j] = double(float(float(a * f) * oceanHalfRoot)) * root;
      h0im[i * n + j] = double(float(float(b * f) * oceanHalfRoot)) * root;
    }
}

float OceanGrid::waveNumber2(int i, int j) const {
  // Indices are centred: with n = 512, i = 256 gives 0 and i = 0 gives -256 * 2 pi / 128, about
  // -12.57.
  const float kx = float((i - n / 2) * 2.0 * M_PI / patchLength);
  const float ky = float((j - n / 2) * 2.0 * M_PI / patchLength);
  return kx * kx + ky * ky;
}

void OceanGrid::evolve(double t) {
  if (evolved && t == evolvedAt) return;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const float omega = std::sqrt(oceanGravity * std::sqrt(waveNumber2(i, j)));
      // The phase is applied to the initial amplitudes and not to the last frame's, so frames may
      // come in any order without building up error.
      const double theta = -double(omega) * t;
      const double c = std::cos(theta), s = std::sin(theta);
      const double re = h0re[i * n + j], im = h0im[i * n + j];
      hre[i * n + j] = re * c - im * s;
      him[i * n + j] = re * s + im * c;
    }
  fft2D(-1, n, hre.data(), him.data());
  // The spectrum is centred on n / 2 instead of 0, which leaves a factor of -1 on every other cell
  // of the transform, like a chessboard; this removes it.
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      if ((i + j) & 1) hre[i * n + j] = -hre[i * n + j];
  evolvedAt = t;
  evolved = true;
}

float OceanGrid::heightAt(float u, float v) const {
  if (!evolved) return 0.0f;
  auto cellOf = [this](float c, int &c0, int &c1) {
    // The fractional part wraps negative coordinates as well: -0.25 becomes 0.75, which is cell
    // 384 of 512.
    double x = (double(c) - std::floor(double(c))) * n;
    // Also catches NaN, which would make the conversion to int undefined.
    if (!(x >= 0.0)) x = 0.0;
    c0 = int(x);
    const double f = x - c0;
    // A tiny negative coordinate can round to a fraction of exactly 1 and so to cell n; the
    // remainder takes it back to cell 0.
    c0 %= n;
    c1 = (c0 + 1) % n;
    return f;
  };
  int x0, x1, y0, y1;
  const double fx = cellOf(u, x0, x1), fy = cellOf(v, y0, y1);
  auto H = [this](int x, int y) { return hre[x + n * y]; };
  return float(0.25 * ((H(x0, y0) * (1 - fy) + H(x0, y1) * fy) * (1 - fx) + (H(x1, y0) * (1 - fy) + H(x1, y1) * fy) * fx));
}

OceanGrid *getOceanGrid(LUtils::PluginBase *renderer) {
  return acquireRendererShared<OceanGrid>(renderer, EXT_OCEAN_GRID_ID);
}

void releaseOceanGrid(LUtils::PluginBase *renderer, OceanGrid *grid) {
  releaseRendererShared(renderer, grid, [](OceanGrid *g) { delete g; });
}

} // namespace LumoTextures
