// The noise tables, the noise operation and the sharing through the renderer.
#include "plugins/textures/base/perlin_noise.h"

#include <cmath>

#include "plugins/textures/base/renderer_shared.h"
#include "plugins/textures/base/table_random.h"
#include "utils/plugin/plugin_base.h"

namespace LumoTextures {

// Builds the noise tables, evaluates one octave from them and shares the noise object through the
// renderer. init draws the permutation and then the gradients from one generator sequence, so
// changing the order or number of draws changes the noise of every texture using it. noise hashes
// the eight corners of a lattice cell through these tables and blends their gradient products. It
// needs init to have run, which the shared object's constructor does.
void PerlinNoise::init() {
  TableRandom rng(3);
  permutation.setCount(256, true);
  for (int i = 0; i < 256; i++) permutation[i] = i;
  // Each entry swaps with one at 0..k, so every value from 0 to 255 stays present exactly once.
  // The index relies on next giving no negative number.
  for (int k = 1; k < 256; k++) {
    const int r = rng.next() % (k + 1);
    const int t = permutation[k];
    permutation[k] = permutation[r];
    permutation[r] = t;
  }
  gradients.setCount(256, true);
  rejected = 0;
  // n advances only when a point falls inside the unit ball; rejecting the cube's corners keeps
  // them from drawing extra directions.
  for (int n = 0; n < 256;) {
    const int r1 = rng.next(), r2 = rng.next(), r3 = rng.next();
    const float x = float(16383 - r1) / 16383.0f;
    const float y = float(16383 - r2) / 16383.0f;
    const float z = float(16383 - r3) / 16383.0f;
    const float q = x * x + y * y + z * z;
    if (q < 1.0f) {
      const float len = std::sqrt(q);
      gradients[n++] = Vector(x / len, y / len, z / len);
    } else {
      rejected++;
    }
  }
}

namespace {

// The lattice cell of a coordinate. Values beyond the 64-bit range are
// clamped first so that the conversion stays defined; only the low 8 bits of
// the cell matter for the tables.
int64_t cellOf(float s) {
  // Conversion truncates towards zero, so negatives are shifted down first: -0.25 gives cell -1.
  // The small term keeps whole numbers in place; without it -1 would land in cell -2.
  double d = s < 0.0f ? double(s) - 1.0 + 1e-9 : double(s);
  if (!(d > -9.0e18)) d = -9.0e18; // also NaN
  if (d > 9.0e18) d = 9.0e18;
  return int64_t(d);
}

// Slope and curvature are zero at 0 and 1, so neighbouring cells join smoothly; 0.5 maps to 0.5.
double fade(float f) {
  const double t = f;
  return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double lerp(double t, double a, double b) { return a + (b - a) * t; }

} // namespace

double PerlinNoise::noise(const NoiseParams &block, double x, double y, double z) const {
  const float xs = float(x) * block.frequency;
  const float ys = float(y) * block.frequency;
  const float zs = float(z) * block.frequency;
  const int64_t xi = cellOf(xs), yi = cellOf(ys), zi = cellOf(zs);
  const float fx = xs - float(xi), fx1 = xs - float(xi + 1);
  const float fy = ys - float(yi), fy1 = ys - float(yi + 1);
  const float fz = zs - float(zi), fz1 = zs - float(zi + 1);
  const double u = fade(fx), v = fade(fy), w = fade(fz);
  // The mask wraps cells into the tables, also negative ones (-1 becomes 255), so the pattern
  // repeats every 256 cells.
  const unsigned X[2] = {unsigned(uint64_t(xi) & 255u), unsigned(uint64_t(xi + 1) & 255u)};
  const unsigned Y[2] = {unsigned(uint64_t(yi) & 255u), unsigned(uint64_t(yi + 1) & 255u)};
  const unsigned Z[2] = {unsigned(uint64_t(zi) & 255u), unsigned(uint64_t(zi + 1) & 255u)};
  const float dx[2] = {fx, fx1}, dy[2] = {fy, fy1}, dz[2] = {fz, fz1};
  auto corner = [&](int a, int b, int c) -> double {
    // Chains z, y and x through the permutation, masking each sum to stay within 256 entries.
    const unsigned inner = (Y[b] + unsigned(permutation[int(Z[c])])) & 255u;
    const Vector &g = gradients[int((X[a] + unsigned(permutation[int(inner)])) & 255u)];
    return double(g.x * dx[a] + g.y * dy[b] + g.z * dz[c]);
  };
  // The digits name the y and z corner; x is blended first, then y, then z.
  const double x00 = lerp(u, corner(0, 0, 0), corner(1, 0, 0));
  const double x01 = lerp(u, corner(0, 0, 1), corner(1, 0, 1));
  const double x10 = lerp(u, corner(0, 1, 0), corner(1, 1, 0));
  const double x11 = lerp(u, corner(0, 1, 1), corner(1, 1, 1));
  const double y0 = lerp(v, x00, x10);
  const double y1 = lerp(v, x01, x11);
  return lerp(w, y0, y1);
}

// Uses are counted, so each call needs one releaseSharedNoise with the same renderer.
NoiseInterface *getSharedNoise(LUtils::PluginBase *renderer) {
  return acquireRendererShared<NoiseInterface>(renderer, EXT_COMMON_TEXTURE_NOISE_ID);
}

void releaseSharedNoise(LUtils::PluginBase *renderer, NoiseInterface *noise) {
  releaseRendererShared(renderer, noise, [](NoiseInterface *n) { n->destroy(); });
}

} // namespace LumoTextures
