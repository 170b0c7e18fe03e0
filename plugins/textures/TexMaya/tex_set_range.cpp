// The set-range mapping and its bounds over the 64 corners of its inputs.
#include "plugins/textures/TexMaya/tex_set_range.h"

#include <algorithm>

namespace LumoTextures {

// Maps a value linearly from one range to another, leaving results outside the new range when the
// value lies outside the old one: 15 over 0 to 10 gives t = 1.5. The texture evaluates its five
// inputs once per call and applies this to three channels, while its bounds try the ends of the
// input ranges. A zero-width old range is widened in both paths, so the two rules have to stay in
// step.
float setRangeValue(float v, float a, float b, float c, float d) {
  // With a and b both 2 and v = 3, t becomes 1 / 1e6, so the result stays close to c instead of
  // dividing by zero.
  if (b == a) b += emptyRangeWidth;
  const float t = (v - a) / (b - a);
  return c + t * (d - c);
}

void TexSetRange::params(LumoSDK::Params<TexSetRange> p) {
  using T = TexSetRange;
  p.add("value", &T::value);
  p.add("oldMin", &T::oldMin);
  p.add("oldMax", &T::oldMax);
  p.add("newMin", &T::newMin);
  p.add("newMax", &T::newMax);
  p.output<TextureInterface>("color");
}

namespace {

const AColor setRangeZero(0.0f, 0.0f, 0.0f, 1.0f);

AColor inputColor(TextureInterface *t, const LumoContext &rc) { return t ? t->getTexColor(rc) : setRangeZero; }

void inputBounds(TextureInterface *t, AColor &lo, AColor &hi) {
  // Both ends are set first, so an unset input contributes a single point.
  lo = hi = setRangeZero;
  if (t) t->getTexColorBounds(lo, hi);
}

// An oldMax end equal to either oldMin end would divide by zero at a corner.
float widenedEnd(float b, float aHi, float aLo) {
  // The second test sees the already widened value; when both oldMin ends equal b, the width is
  // added once.
  if (b == aHi) b += emptyRangeWidth;
  if (b == aLo) b += emptyRangeWidth;
  return b;
}

} // namespace

AColor TexSetRange::getTexColor(const LumoContext &rc) {
  const AColor v = inputColor(value, rc);
  const AColor a = inputColor(oldMin, rc);
  const AColor b = inputColor(oldMax, rc);
  const AColor c = inputColor(newMin, rc);
  const AColor d = inputColor(newMax, rc);
  AColor r(0.0f, 0.0f, 0.0f, 1.0f);
  for (int i = 0; i < 3; i++) r.color[i] = setRangeValue(v.color[i], a.color[i], b.color[i], c.color[i], d.color[i]);
  return r;
}

void TexSetRange::getTexColorBounds(AColor &min, AColor &max) {
  AColor v[2], a[2], b[2], c[2], d[2];
  inputBounds(value, v[0], v[1]);
  inputBounds(oldMin, a[0], a[1]);
  inputBounds(oldMax, b[0], b[1]);
  inputBounds(newMin, c[0], c[1]);
  inputBounds(newMax, d[0], d[1]);
  min = AColor(0.0f, 0.0f, 0.0f, 1.0f);
  max = AColor(0.0f, 0.0f, 0.0f, 1.0f);
  for (int ch = 0; ch < 3; ch++) {
    const float aLo = a[0].color[ch], aHi = a[1].color[ch];
    // Widened once per channel, before the loop, because the result depends only on the ends and
    // not on the corner.
    const float bEnds[2] = {widenedEnd(b[0].color[ch], aHi, aLo), widenedEnd(b[1].color[ch], aHi, aLo)};
    const float cLo = c[0].color[ch], cHi = c[1].color[ch];
    float lo = 1e18f, hi = -1e18f;
    // The oldMin of the numerator and of the denominator, and the newMin
    // inside the product and the one added, vary independently.
    for (int corner = 0; corner < 64; corner++) {
      // The six low bits of corner each pick one end. Corner 5 is binary 000101: the high value
      // and the high oldMax, with the low end of everything else.
      const float vv = v[corner & 1].color[ch];
      const float aa = a[(corner >> 1) & 1].color[ch];
      const float bb = bEnds[(corner >> 2) & 1];
      const float a2 = a[(corner >> 3) & 1].color[ch];
      const float dd = d[(corner >> 4) & 1].color[ch];
      const float cc = c[(corner >> 5) & 1].color[ch];
      const float scaled = ((vv - aa) / (bb - a2)) * (dd - cc);
      // The added newMin uses its low end for the minimum and its high end for the maximum,
      // whichever end cc took inside the product.
      lo = std::min(lo, cLo + scaled);
      hi = std::max(hi, cHi + scaled);
    }
    min.color[ch] = lo;
    max.color[ch] = hi;
  }
}

} // namespace LumoTextures
