// Interval helpers of texture colour bounds: the hull of a product of two
// ranges, and of channel-wise minima and maxima of colours.
#pragma once

#include <algorithm>

#include "utils/math/math.h"
#include "utils/params/texture_interfaces.h"

namespace LumoTextures {

// The smallest and largest of a·b over a in [alo, ahi] and b in [blo, bhi].
inline void productInterval(float alo, float ahi, float blo, float bhi, float &lo, float &hi) {
  const float p = alo * blo, q = alo * bhi, r = ahi * blo, s = ahi * bhi;
  lo = std::min(std::min(p, q), std::min(r, s));
  hi = std::max(std::max(p, q), std::max(r, s));
}

inline LUtils::AColor channelMin(const LUtils::AColor &a, const LUtils::AColor &b) {
  return LUtils::AColor(std::min(a.color.r, b.color.r), std::min(a.color.g, b.color.g), std::min(a.color.b, b.color.b),
                        std::min(a.alpha, b.alpha));
}
inline LUtils::AColor channelMax(const LUtils::AColor &a, const LUtils::AColor &b) {
  return LUtils::AColor(std::max(a.color.r, b.color.r), std::max(a.color.g, b.color.g), std::max(a.color.b, b.color.b),
                        std::max(a.alpha, b.alpha));
}

// The channel-wise hull of two inputs' bounds; an unset input stands for its
// fallback colour.
inline void unionBounds(LUtils::TextureInterface *a, const LUtils::AColor &fallbackA, LUtils::TextureInterface *b,
                        const LUtils::AColor &fallbackB, LUtils::AColor &min, LUtils::AColor &max) {
  LUtils::AColor amin = fallbackA, amax = fallbackA, bmin = fallbackB, bmax = fallbackB;
  if (a) a->getTexColorBounds(amin, amax);
  if (b) b->getTexColorBounds(bmin, bmax);
  min = channelMin(amin, bmin);
  max = channelMax(amax, bmax);
}

// The channel-wise hull of two colour ranges.
inline void colorHull(const LUtils::Color &alo, const LUtils::Color &ahi, const LUtils::Color &blo,
                      const LUtils::Color &bhi, LUtils::Color &lo, LUtils::Color &hi) {
  for (int i = 0; i < 3; i++) {
    lo[i] = std::min(alo[i], blo[i]);
    hi[i] = std::max(ahi[i], bhi[i]);
  }
}

// The range of a textured colour slot, constant * (1 - w·a) + w·c, over
// every texture colour c within the texture's bounds and every alpha a in
// [0, 1]; the constant alone without a texture.
inline void slotBlendBounds(LUtils::TextureInterface *tex, const LUtils::Color &constant, float w, LUtils::Color &lo,
                            LUtils::Color &hi) {
  lo = hi = constant;
  if (!tex) return;
  LUtils::AColor t0, t1;
  tex->getTexColorBounds(t0, t1);
  for (int i = 0; i < 3; i++) {
    float klo, khi, clo, chi;
    productInterval(constant[i], constant[i], 1.0f - w, 1.0f, klo, khi);
    productInterval(t0.color[i], t1.color[i], w, w, clo, chi);
    lo[i] = std::min(constant[i], klo + clo);
    hi[i] = std::max(constant[i], khi + chi);
  }
}

// a·(1 - w) + b·w as a + (b - a)·w, which keeps a channel the two colours
// share exact for every w.
inline LUtils::AColor lerpColor(const LUtils::AColor &a, const LUtils::AColor &b, float w) { return a + (b - a) * w; }

// The channel-wise range of a·(1 - w) + b·w over a in [a0, a1], b in
// [b0, b1] and w in [wlo, whi]: linear in each, so the corners hold it.
inline void lerpBounds(const LUtils::AColor &a0, const LUtils::AColor &a1, const LUtils::AColor &b0,
                       const LUtils::AColor &b1, float wlo, float whi, LUtils::AColor &min, LUtils::AColor &max) {
  const LUtils::AColor as[2] = {a0, a1}, bs[2] = {b0, b1};
  min = max = lerpColor(a0, b0, wlo);
  for (float w : {wlo, whi})
    for (const LUtils::AColor &a : as)
      for (const LUtils::AColor &b : bs) {
        const LUtils::AColor c = lerpColor(a, b, w);
        min = channelMin(min, c);
        max = channelMax(max, c);
      }
}

} // namespace LumoTextures
