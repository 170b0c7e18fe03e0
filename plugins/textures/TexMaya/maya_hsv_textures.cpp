// The hsv conversions and the textures over them.
#include "plugins/textures/TexMaya/maya_hsv_textures.h"

#include <algorithm>
#include <cmath>

namespace LumoTextures {

namespace {

// Converts colours between rgb and hsv in two free functions, which the two textures apply to
// whatever their input returns. A grey leaves rgbToHsv with hue -1 and saturation 0, and hsvToRgb
// answers saturation 0 before it looks at the sector, so greys survive the round trip. This
// constant is the answer of a texture with no input.
const AColor hsvMissing(0.0f, 0.0f, 0.0f, 1.0f);

} // namespace

// The hue is split into a sector of 60 degrees and the fraction f inside it. One channel holds v,
// one the floor p, and the third moves between them, falling as q or rising as t. Hue 90 with full
// saturation and value is sector 1 with f 0.5, which gives (0.5, 1, 0).
AColor hsvToRgb(const AColor &c) {
  const float h = c.color.r, v = c.color.b, alpha = c.alpha;
  if (h > 360.0f) return AColor(0.0f, 0.0f, 0.0f, alpha);
  const float s = std::min(1.0f, c.color.g);
  if (s == 0.0f) return AColor(v, v, v, alpha);
  const float hh = h / 60.0f;
  const float i = std::floor(hh);
  const float f = hh - i;
  const float p = (1.0f - s) * v, q = (1.0f - s * f) * v, t = (1.0f - s * (1.0f - f)) * v;
  // Sector 6 is hue 360 exactly: it falls to the last sector with f 0, as do
  // negative hues (and a hue that is no number, before it meets a cast).
  const int sector = i >= 0.0f && i <= 6.0f ? int(i) : 5;
  switch (sector) {
  case 0: return AColor(v, t, p, alpha);
  case 1: return AColor(q, v, p, alpha);
  case 2: return AColor(p, v, t, alpha);
  case 3: return AColor(p, q, v, alpha);
  case 4: return AColor(t, p, v, alpha);
  default: return AColor(v, p, q, alpha);
  }
}

AColor rgbToHsv(const AColor &c) {
  const float r = c.color.r, g = c.color.g, b = c.color.b;
  const float hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
  const float delta = hi - lo;
  // Must come before the division by hi below.
  if (hi == 0.0f) return AColor(-1.0f, 0.0f, hi, c.alpha);
  const float s = delta / hi;
  // A grey has no hue; 0 / 0 would make one up.
  if (delta == 0.0f) return AColor(-1.0f, s, hi, c.alpha);
  float h;
  // The largest channel picks the third of the colour circle, centred at 0, 120 or 240 degrees,
  // and the other two give the offset from there.
  if (r == hi) h = (g - b) / delta;
  else if (g == hi) h = (b - r) / delta + 2.0f;
  else h = (r - g) / delta + 4.0f;
  h *= 60.0f;
  // Hues between magenta and red come out negative: (1, 0, 0.5) gives -30, which becomes 330.
  if (h < 0.0f) h += 360.0f;
  return AColor(h, s, hi, c.alpha);
}

void TexHSVToRGB::params(LumoSDK::Params<TexHSVToRGB> p) {
  p.add("inHsv", &TexHSVToRGB::inHsv);
  p.output<TextureInterface>("color");
}

AColor TexHSVToRGB::getTexColor(const LumoContext &rc) { return inHsv ? hsvToRgb(inHsv->getTexColor(rc)) : hsvMissing; }

void TexHSVToRGB::getTexColorBounds(AColor &min, AColor &max) {
  if (!inHsv) {
    min = max = hsvMissing;
    return;
  }
  AColor lo, hi;
  inHsv->getTexColorBounds(lo, hi);
  min = hsvToRgb(lo);
  max = hsvToRgb(hi);
}

void TexRGBToHSV::params(LumoSDK::Params<TexRGBToHSV> p) {
  p.add("inRgb", &TexRGBToHSV::inRgb);
  p.output<TextureInterface>("color");
}

AColor TexRGBToHSV::getTexColor(const LumoContext &rc) { return inRgb ? rgbToHsv(inRgb->getTexColor(rc)) : hsvMissing; }

void TexRGBToHSV::getTexColorBounds(AColor &min, AColor &max) {
  if (!inRgb) {
    min = max = hsvMissing;
    return;
  }
  AColor lo, hi;
  inRgb->getTexColorBounds(lo, hi);
  min = rgbToHsv(lo);
  max = rgbToHsv(hi);
}

} // namespace LumoTextures
