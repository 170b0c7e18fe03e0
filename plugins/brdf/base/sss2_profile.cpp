// The dipole diffusion closed forms and the albedo inversion.
#include "plugins/brdf/base/sss2_profile.h"

#include <cmath>

namespace LUtils {

// Computes the dipole model's constants and profile, and inverts reflectance to reduced albedo.
// sss2BuildAlbedoTable bisects sss2TableReflectance, which adds an optional single-scattering
// share to sss2Reflectance; sss2LookupAlbedo then reads the finished table. The functions keep no
// state, so the table must be rebuilt when its model changes.
float sss2Fdr(float eta) {
  if (eta >= 1.0f) return -1.4399f / (eta * eta) + 0.7099f / eta + 0.6681f + 0.0636f * eta;
  return 0.7099f / eta - 0.4399f - 0.3319f / (eta * eta) + 0.0636f / (eta * eta * eta);
}

float sss2A(float fdr) { return (1.0f + fdr) / (1.0f - fdr); }

double sss2G(float eta) {
  // Below this index ln((eta + 1)/(eta - 1)) runs off; the limit at 1 holds.
  if (eta < 1.0000009536743164f) return 0.07385602593421936;
  const double n = eta, n2 = n * n, s = std::sqrt(n2 - 1.0);
  return (2.0 * n * s - 1.7725887222397811 + 2.1588830833596724 * n2 + ((n - s) * n2 + s) * std::log((n + 1.0) / (n - 1.0)) +
          (6.0 * n2 - 4.0) * std::log((s - n) * n + 1.0)) /
         24.0;
}

namespace {
// 4/3 as the single-precision constant of the model.
constexpr float sss2FourThirds = 1.3333333730697632f;
} // namespace

float sss2Reflectance(float alphaP, float A) {
  // alphaP must not exceed 1, or the root is NaN. At 1, q is 0 and the reflectance is 1; at 0 it
  // is 0.
  const float q = std::sqrt(3.0f * (1.0f - alphaP));
  return 0.5f * alphaP * (1.0f + std::exp(-sss2FourThirds * A * q)) * std::exp(-q);
}

float sss2TableReflectance(const SSS2TableModel &m, int channel, float alphaP) {
  float r = sss2Reflectance(alphaP, m.A);
  if (m.single) {
    const float u = (m.channelScale[channel] / std::sqrt(3.0f * (1.0f - alphaP))) * alphaP;
    const float t = u / (1.0f - m.g);
    // The ratio is scattering over total extinction. With g = 0 and alphaP = 0.5, t equals u and
    // the term adds W/2.
    r += m.W * t / (((1.0f - alphaP) / alphaP) * u + t);
  }
  return r;
}

void sss2BuildAlbedoTable(const SSS2TableModel &m, float table[sss2TableRows][3]) {
  constexpr float tolerance = 9.999999747378752e-6f;
  constexpr int maxSteps = 65;
  for (int i = 0; i < sss2TableRows; ++i) {
    const float target = float(i) * 0.0078125f;
    for (int c = 0; c < 3; ++c) {
      float lo = 0.0f, hi = 1.0f, mid = 0.5f;
      // Halving works because reflectance rises with alphaP. If the tolerance is not met, the last
      // midpoint is kept.
      for (int step = 0; step < maxSteps; ++step) {
        mid = (lo + hi) * 0.5f;
        const float diff = sss2TableReflectance(m, c, mid) - target;
        if (diff < -tolerance)
          lo = mid;
        else if (diff > tolerance)
          hi = mid;
        else
          break;
      }
      table[i][c] = mid;
    }
  }
}

float sss2LookupAlbedo(const float table[sss2TableRows][3], int channel, float d) {
  // The negated test sends NaN to row 0 as well.
  if (!(d > 1e-6f)) return table[0][channel];
  if (d >= 0.999999f) return table[sss2TableRows - 1][channel];
  // The end cases above keep j + 1 inside the table. d = 0.3 gives x = 38.4: 0.6 of row 38 plus
  // 0.4 of row 39.
  const float x = 128.0f * d;
  const int j = int(std::floor(x));
  const float w = x - float(j);
  return table[j][channel] * (1.0f - w) + table[j + 1][channel] * w;
}

float sss2DipoleProfile(float r2, float alphaP, float sigmaTr, float zr, float zv) {
  // Distances to the real source at depth zr and its mirrored one at zv; nonzero depths keep the
  // cubes below from being 0 at r2 = 0.
  const float dr = std::sqrt(zr * zr + r2), dv = std::sqrt(zv * zv + r2);
  const float real = zr * (sigmaTr * dr + 1.0f) * std::exp(-sigmaTr * dr) / (dr * dr * dr);
  const float virt = zv * (sigmaTr * dv + 1.0f) * std::exp(-sigmaTr * dv) / (dv * dv * dv);
  const float R = alphaP * 0.25f * (real + virt);
  return R > 0.0f ? R : 0.0f;
}

} // namespace LUtils
