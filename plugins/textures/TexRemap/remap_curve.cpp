// Building, sorting and looking up remap curves; the hsv conversions.
#include "plugins/textures/TexRemap/remap_curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plugins/textures/base/float_to_int.h"

namespace LumoTextures {

namespace {

// Positions closer than this count as equal while sorting.
constexpr float remapSortTolerance = 1e-6f;

// A missing list counts as zero entries, and since build takes the smallest of the three counts,
// one null list is enough to empty the curve.
int listCount(LUtils::LumoPluginParameter *p, double time) { return p ? p->getCount(time) : 0; }

// Element i of a values list is a texture when the list hands out another
// object than itself; a plain value's parameter answers with itself.
LUtils::PluginInterface *elementInterface(LUtils::LumoPluginParameter *list, int i, double time, uint64_t id) {
  // Needs a non-null list. build only gets here for i < n, and n is 0 when the values list is
  // missing.
  LUtils::PluginBase *obj = list->getObject(i, time);
  if (!obj || obj == static_cast<LUtils::PluginBase *>(list)) return nullptr;
  return obj->newInterface(id);
}

} // namespace

void RemapCurve::build(LUtils::LumoPluginParameter *positions, LUtils::LumoPluginParameter *values,
                       LUtils::LumoPluginParameter *types, bool colour, double time) {
  // The shortest list decides: 5 positions with 4 values and 4 types give 4 keys, and the surplus
  // position is ignored.
  const int n = std::min(std::min(listCount(positions, time), listCount(values, time)), listCount(types, time));
  keys.setCount(std::max(0, n));
  for (int i = 0; i < n; i++) {
    RemapKey &k = keys[i];
    // Each branch below sets at most one of the two pointers, so both are cleared first. A pointer
    // left from an earlier build would otherwise win over the new constant.
    k.valueTexture = nullptr;
    k.colorTexture = nullptr;
    if (colour) {
      LUtils::PluginInterface *t = elementInterface(values, i, time, LUtils::EXT_TEXTURE);
      // An object that turns out to be a uvw generator is not accepted as a colour source; the key
      // then falls back to the constant read below.
      k.colorTexture = t && !LUtils::asUVWGen(t) ? static_cast<LUtils::TextureInterface *>(t) : nullptr;
      // The constant is read even when a texture was found. keyColor prefers the texture, but
      // colorRange still uses the constant to seed the bounds.
      k.color = values->getAColor(i, time);
      k.value = 0.0f;
    } else {
      k.valueTexture =
          static_cast<LUtils::TextureFloatInterface *>(elementInterface(values, i, time, LUtils::EXT_TEXTURE_FLOAT));
      k.value = values->getFloat(i, time);
      k.color = AColor(0.0f, 0.0f, 0.0f, 1.0f);
    }
    k.position = positions->getFloat(i, time);
    k.interpolation = types->getInt(i, time);
  }
  // Selection sort by position. Whole keys are swapped, so value, texture and type travel together
  // and a type applies to the segment above its key in sorted order. Positions 0.5, 0, 1 become 0,
  // 0.5, 1 after one real swap.
  for (int c = 0; c + 1 < n; c++) {
    int m = c;
    for (int j = c + 1; j < n; j++)
      if (keys[j].position < keys[m].position - remapSortTolerance) m = j;
    std::swap(keys[c], keys[m]);
  }
}

int RemapCurve::upperKey(float x) const {
  int i = 0;
  while (i < keys.count() && !(keys[i].position >= x)) i++;
  return i;
}

// Precondition: i came from upperKey(x) and lies inside the table. Then a.position < x <=
// b.position, so the divisor is above zero. For keys at 0.2 and 0.6 and x = 0.3, t is 0.25 and u
// 0.75; the smooth types turn t into w = (1 - cos(π/4)) / 2, about 0.146.
RemapCurve::Weights RemapCurve::weights(int i, float x) const {
  const RemapKey &a = keys[i - 1], &b = keys[i];
  const float t = (x - a.position) / (b.position - a.position), u = (b.position - x) / (b.position - a.position);
  switch (a.interpolation) {
  case remapConstant: return {1.0f, 0.0f};
  case remapSmooth:
  case remapSmoothToo: {
    const float w = float((1.0 - std::cos(double(t) * 3.14159265358979323846)) * 0.5);
    return {1.0f - w, w};
  }
  // Linear, which is also what an unknown type number gets.
  default: return {u, t};
  }
}

// A texture is evaluated at the shading context and takes precedence over the constant.
float RemapCurve::keyValue(const LumoContext &rc, int i) const {
  const RemapKey &k = keys[i];
  return k.valueTexture ? k.valueTexture->getTexFloat(rc) : k.value;
}

AColor RemapCurve::keyColor(const LumoContext &rc, int i) const {
  const RemapKey &k = keys[i];
  return k.colorTexture ? k.colorTexture->getTexColor(rc) : k.color;
}

// Outside the keys the curve holds its end values: x at or below the first key gives key 0, x
// above the last gives key n - 1.
template <class V, class KeyValue> V RemapCurve::lookup(float x, const V &empty, KeyValue value) const {
  const int n = keys.count();
  if (n == 0) return empty;
  const int i = upperKey(x);
  if (i == 0) return value(0);
  if (i == n) return value(n - 1);
  const Weights w = weights(i, x);
  const V a = value(i - 1);
  // Returns before the upper key is asked, so its texture is not evaluated for nothing. A constant
  // segment includes its upper end: with keys at 0 and 0.5, x = 0.5 still gives the value of the
  // key at 0.
  if (keys[i - 1].interpolation == remapConstant) return a;
  return a * w.lower + value(i) * w.upper;
}

float RemapCurve::evalFloat(const LumoContext &rc, float x) const {
  return lookup(x, 0.0f, [&](int i) { return keyValue(rc, i); });
}

AColor RemapCurve::evalColor(const LumoContext &rc, float x) const {
  return lookup(x, AColor(0.0f, 0.0f, 0.0f, 1.0f), [&](int i) { return keyColor(rc, i); });
}

// The caller seeds lo and hi, since this only widens them. An empty curve adds 0, the value
// evalFloat returns for it.
void RemapCurve::floatRange(float &lo, float &hi) const {
  if (keys.count() == 0) {
    lo = std::min(lo, 0.0f);
    hi = std::max(hi, 0.0f);
  }
  for (int i = 0; i < keys.count(); i++) {
    float a = keys[i].value, b = a;
    if (keys[i].valueTexture) keys[i].valueTexture->getTexFloatBounds(a, b);
    lo = std::min(lo, a);
    hi = std::max(hi, b);
  }
}

void RemapCurve::colorRange(AColor &lo, AColor &hi) const {
  // Treats the alpha like the three colour channels, because evalColor interpolates it as well.
  auto widen = [&](const AColor &a, const AColor &b) {
    for (int c = 0; c < 3; c++) {
      lo.color[c] = std::min(lo.color[c], a.color[c]);
      hi.color[c] = std::max(hi.color[c], b.color[c]);
    }
    lo.alpha = std::min(lo.alpha, a.alpha);
    hi.alpha = std::max(hi.alpha, b.alpha);
  };
  if (keys.count() == 0) widen(AColor(0.0f, 0.0f, 0.0f, 1.0f), AColor(0.0f, 0.0f, 0.0f, 1.0f));
  for (int i = 0; i < keys.count(); i++) {
    AColor a = keys[i].color, b = a;
    if (keys[i].colorTexture) keys[i].colorTexture->getTexColorBounds(a, b);
    widen(a, b);
  }
}

AColor remapRgbToHsv(const AColor &c) {
  const float r = c.color.r, g = c.color.g, b = c.color.b;
  const float mx = std::max(std::max(r, g), b), mn = std::min(std::min(r, g), b), d = mx - mn;
  // Has to come before the division by mx.
  if (mx == 0.0f) return AColor(-1.0f / 360.0f, 0.0f, mx, c.alpha);
  const float s = d / mx;
  // A grey has no hue; 0 / 0 would make one up.
  if (d == 0.0f) return AColor(0.0f, s, mx, c.alpha);
  float h;
  if (r == mx) h = (g - b) / d;
  else if (g == mx) h = 2.0f + (b - r) / d;
  else h = 4.0f + (r - g) / d;
  h *= 60.0f;
  // Reds with more blue than green come out negative: (1, 0, 0.5) gives -30 degrees, which becomes
  // 330.
  if (h < 0.0f) h += 360.0f;
  return AColor(h / 360.0f, s, mx, c.alpha);
}

// Inverse of the conversion above: h = 0.583, s = 0.667, v = 0.6 gives k = 3.5, sector 3 with f =
// 0.5, p = 0.2 and q = 0.4, hence (0.2, 0.4, 0.6) again.
AColor remapHsvToRgb(const AColor &hsv) {
  const float h = hsv.color.r, s = hsv.color.g, v = hsv.color.b;
  if (s == 0.0f) return AColor(v, v, v, hsv.alpha);
  const float k = 360.0f * h / 60.0f;
  // floor rather than truncation keeps f in [0, 1) for negative hues: h = -1/360 gives fl = -1 and
  // lands in sector 5, next to red.
  const float fl = std::floor(k);
  const float f = k - fl;
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  // The sector wraps: a hue of exactly 1 is red again, not the last sector.
  const int64_t i = ((clampedInt64(fl) % 6) + 6) % 6;
  switch (i) {
  case 0: return AColor(v, t, p, hsv.alpha);
  case 1: return AColor(q, v, p, hsv.alpha);
  case 2: return AColor(p, v, t, hsv.alpha);
  case 3: return AColor(p, q, v, hsv.alpha);
  case 4: return AColor(t, p, v, hsv.alpha);
  default: return AColor(v, p, q, hsv.alpha);
  }
}

} // namespace LumoTextures
