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

} // namespace LumoTextures
