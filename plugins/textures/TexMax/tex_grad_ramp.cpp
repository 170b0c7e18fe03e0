// The gradient ramp: keys read and sorted at frame start, the gradient
// types, the ramp blend with its pong and sweep rules, the distortion noise
// and the bounds of every colour the ramp can give.
#include "plugins/textures/TexMax/tex_grad_ramp.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lumo/frame_data.h"
#include "lumo/lumo_context.h"
#include "lumo/renderer.h"
#include "plugins/textures/base/color_intervals.h"

namespace LumoTextures {

namespace {

// Turns a uv point, or for some types the shading point, into a coordinate along a sorted list of
// keys and mixes the two keys around it. frameBegin has to run first: it fills the keys and
// rewrites the noise fields in place into the form noiseValue expects. evalGradient computes the
// coordinate and the noise offset, then hands both to evalRamp, or to evalPong or evalSweep, which
// choose their pair through chooseKey. These end in keyColor for a lone key or in blend for a
// pair. The colour bounds come from the same keys, with canGiveNothing deciding whether
// transparent black belongs to them.
const AColor rampNothing(0.0f, 0.0f, 0.0f, 0.0f);
constexpr float halfPi = 1.5707964f;
// canGiveNothing tests against these two limits, so they must follow the switches in evalGradient
// and blend when a case is added.
constexpr int lastGradientType = 11;
constexpr int lastInterpolation = 6;

} // namespace

void TexGradRamp::params(LumoSDK::Params<TexGradRamp> p) {
  using T = TexGradRamp;
  MappedTexture::params(p);
  p.add("positions", &T::positions, 0.5f, "positions of the given colors");
  p.add("colors", &T::colors, LumoSDK::emptyList(LUtils::paramtype_texture), "the given colors");
  p.add("texture_map", &T::textureMap, "the texture used for mapped gradient ramp");
  p.add("gradient_type", &T::gradientType, 0,
        "0:four corner, 1:box, 2:diagonal, 3:lighting, 4:linear, 5:mapped, 6:normal, 7:pong, 8:radial, 9:spiral, "
        "10:sweep, 11:tartan");
  p.add("interpolation", &T::interpolation, 1, "0:none, 1:linear, 2:expUp, 3:expDown, 4:smooth, 5:bump, 6:spike");
  p.add("noise_amount", &T::noiseAmount, 0.0f, "Distortion noise amount");
  p.add("noise_type", &T::noiseType, 0, "0:regular, 1:fractal, 2:turbulence");
  p.add("noise_size", &T::noiseSize, 1.0f, "default = 1.0");
  p.add("noise_phase", &T::noisePhase, 0.0f, "default = 0.0");
  p.add("noise_levels", &T::noiseLevels, 4.0f, "default = 4.0");
  p.add("noise_treshold_low", &T::noiseLow, 0.0f, "default = 0.0f");
  p.add("noise_treshold_high", &T::noiseHigh, 0.0f, "default = 1.0f");
  p.add("noise_smooth", &T::noiseSmooth, 0.0f, "default = 0.0f");
}

void TexGradRamp::frameBegin(LumoRenderer *renderer) {
  MappedTexture::frameBegin(renderer);
  const double t = frameTime(renderer);
  LUtils::LumoPluginParameter *pos = positions.param.get(), *col = colors.get();
  // A single value or a missing list holds no keys.
  const int posCount = pos ? std::max(pos->getCount(t), 0) : 0;
  const int colCount = col ? std::max(col->getCount(t), 0) : 0;
  // Keys are pairs, so surplus entries of the longer list are dropped: 3 positions and 5 colours
  // give 3 keys.
  const int keyCount = std::min(posCount, colCount);
  keys.assign(size_t(keyCount), GradRampKey());
  for (int i = 0; i < keyCount; i++) {
    GradRampKey &k = keys[size_t(i)];
    LUtils::PluginBase *obj = col->getObject(i, t);
    LUtils::PluginInterface *iface = obj ? obj->newInterface(LUtils::EXT_TEXTURE) : nullptr;
    // Generators answer the colour textures' id too; they are no key texture.
    k.texture = iface && !LUtils::asUVWGen(iface) ? static_cast<TextureInterface *>(iface) : nullptr;
    k.color = AColor(col->getColor(i, t), 1.0f);
    k.position = pos->getFloat(i, t);
  }
  // Positions within 1e-6 of the candidate keep their order.
  for (int i = 0; i < keyCount; i++) {
    // A selection sort by position. evalRamp stops at the first key at or past its coordinate,
    // which finds the right pair only in ascending order.
    int m = i;
    for (int j = i + 1; j < keyCount; j++)
      if (keys[size_t(m)].position - 1e-6f > keys[size_t(j)].position) m = j;
    std::swap(keys[size_t(i)], keys[size_t(m)]);
  }
  block.frequency = 1.0f;
  if (noiseLow > noiseHigh) std::swap(noiseLow, noiseHigh);
  // From here on the field holds a frequency: size 1 becomes 20, size 40 becomes 0.5. Size 0 stays
  // 0, so every uv point then samples the same noise.
  if (noiseSize != 0.0f) noiseSize = 20.0f / noiseSize;
  // Becomes the half-width of the smoothing zones and needs the thresholds already ordered, or it
  // would be negative. Thresholds 0.2 and 0.8 with smoothing 1 give 0.3, where the two zones meet
  // at 0.5.
  noiseSmooth = noiseSmooth * 0.5f * (noiseHigh - noiseLow);
  // Also bounds the octave loop in noiseValue: subtracting 1 from a large enough float leaves it
  // unchanged, and the loop would not end.
  if (noiseLevels > maxNoiseLevels) noiseLevels = maxNoiseLevels;
}

// A texture key is evaluated at the shading point itself, not at the ramp coordinate; the constant
// colour counts only without a texture. The index must be valid, so callers handle the empty list
// first.
AColor TexGradRamp::keyColor(const LumoContext &rc, int i) const {
  const GradRampKey &k = keys[size_t(i)];
  return k.texture ? k.texture->getTexColor(rc) : k.color;
}

AColor TexGradRamp::blend(const LumoContext &rc, int k, float T, float p0, float p1) const {
  // Pong and sweep can pair two keys of one position (a hard edge); the
  // weights would be 0/0 there, and the point lies past the edge.
  if (!(p1 > p0)) return keyColor(rc, k + 1);
  // Their first pair also takes points before its first key: those keep
  // that key's colour, as below the first key of the other types, instead
  // of weights outside [0, 1].
  T = std::min(std::max(T, p0), p1);
  const AColor c0 = keyColor(rc, k), c1 = keyColor(rc, k + 1);
  // The weights sum to 1. Keys at 0.2 and 0.6 with T = 0.3 give w1 = 0.25 and w0 = 0.75.
  const float w1 = (T - p0) / (p1 - p0), w0 = (p1 - T) / (p1 - p0);
  switch (interpolation) {
  case 0: return c0;
  case 1:
  case 5:
  case 6: return c0 * w0 + c1 * w1;
  // Squaring the upper weight holds the lower key longer: halfway, the upper key has 0.25. The
  // next case squares the lower weight instead, so there the upper key has 0.75.
  case 2: return c0 * (1.0f - w1 * w1) + c1 * (w1 * w1);
  case 3: return c0 * (w0 * w0) + c1 * (1.0f - w0 * w0);
  case 4: {
    const float s = w1 * w1 * (3.0f - 2.0f * w1);
    return c0 * (1.0f - s) + c1 * s;
  }
  default: return rampNothing;
  }
}

// Finds the first key at or past T and blends it with the one before. With keys at 0, 0.5 and 1, T
// = 0.75 stops at index 2 and mixes keys 1 and 2 equally. Outside the keys the nearest end key
// answers alone.
AColor TexGradRamp::evalRamp(const LumoContext &rc, float t, float d) const {
  const int n = int(keys.size());
  if (n == 0) return rampNothing;
  if (n == 1) return keyColor(rc, 0);
  float T = t + d;
  // Only the uninterpolated ramp repeats past 1, so 1.25 reads as 0.25; the others run into the
  // last key. Values below 0 are not wrapped.
  if (T > 1.0f && interpolation == 0) T = T - std::floor(T);
  int k = 0;
  while (k < n && !(keys[size_t(k)].position >= T)) k++;
  if (k == 0) return keyColor(rc, 0);
  if (k == n) return keyColor(rc, n - 1);
  return blend(rc, k - 1, T, keys[size_t(k - 1)].position, keys[size_t(k)].position);
}

template <class Scale> int TexGradRamp::chooseKey(float q, float limit, Scale scale) const {
  int k = -1;
  float best = 0.0f;
  for (int i = 0; i < int(keys.size()); i++) {
    // For positive scales the weight grows with the key position, so the greatest one below limit
    // belongs to the last key before the point. In evalPong, x = 0.2 and s = 0.6 give q = 0.48;
    // keys at 0.25, 0.5 and 1 weigh -0.92, 0.04 and 0.52, and with limit 0.2 the key at 0.5 wins.
    const float w = 1.0f - q / scale(keys[size_t(i)].position);
    // The lower cut rejects the minus infinity of a key at position 0, and a NaN from 0/0 fails
    // the comparison too. Such a first key is still reached through the fallback to 0.
    if (w > -1e18f && w < limit && (k < 0 || w > best)) {
      k = i;
      best = w;
    }
  }
  return k < 0 ? 0 : k;
}

AColor TexGradRamp::evalPong(const LumoContext &rc, float x, float y, float d) const {
  const int n = int(keys.size());
  if (n == 0) return rampNothing;
  if (n == 1) return keyColor(rc, 0);
  if (x + y > 1.0f) {
    // Mirrors the point across x + y = 1, so both halves of the square share one ramp: (0.75, 0.5)
    // becomes (0.5, 0.25). Both new values need the old pair, hence the temporaries.
    const float nx = 1.0f - y, ny = 1.0f - x;
    x = nx;
    y = ny;
  }
  float s = y / (1.0f - x) + d;
  if (s > 1.0f && interpolation != 0) s = 1.0f;
  const float q = (1.0f - x) * s;
  const int k = chooseKey(q, x, [](float p) { return p; });
  // The last key has no successor to blend with; reading k + 1 would run off the list.
  if (k == n - 1) return keyColor(rc, k);
  return blend(rc, k, s, keys[size_t(k)].position, keys[size_t(k + 1)].position);
}

AColor TexGradRamp::evalSweep(const LumoContext &rc, float x, float y, float d) const {
  const int n = int(keys.size());
  if (n == 0) return rampNothing;
  if (n == 1) return keyColor(rc, 0);
  float a = atanf(d) + atanf(x / y);
  // Stops 1e-4 short of a right angle, where the tangent is still finite and positive; past it the
  // sign would flip and chooseKey would pick a wrong pair.
  if (a >= halfPi && interpolation != 0) a = 1.5706964f;
  const float h = (1.0f - y) * tanf(a);
  // Brings an angle past a right angle, possible only without interpolation, back into the
  // arctangent's range: 2 becomes about -1.14.
  const float a1 = atanf(tanf(a));
  const int k = chooseKey(h, y, [](float p) { return tanf(p * halfPi); });
  if (k == n - 1) return keyColor(rc, k);
  // Positions are scaled to angles to match a1: for x = y without noise, a1 is a quarter of pi,
  // which corresponds to position 0.5.
  return blend(rc, k, a1, keys[size_t(k)].position * halfPi, keys[size_t(k + 1)].position * halfPi);
}

AColor TexGradRamp::evalGradient(const LumoContext &rc, float u, float v) const {
  const float d =
      noiseAmount == 0.0f ? 0.0f : noiseAmount * noiseValue(Vector(u * noiseSize, v * noiseSize, noisePhase));
  // Both are 0 at the centre of the uv square and 1 at its edges.
  const float a = 2.0f * std::fabs(u - 0.5f), b = 2.0f * std::fabs(v - 0.5f);
  switch (gradientType) {
  case 0: return evalRamp(rc, u * u, d);
  case 1: return evalRamp(rc, a > b ? a : b, d);
  case 2: {
    float t = 1.4142135f * std::fabs(v - u);
    // The corners off the diagonal reach 1.41. Interpolated ramps hold the end there, while the
    // uninterpolated one restarts at 0; the radial type does the same.
    if (t > 1.0f) t = interpolation != 0 ? 1.0f : 0.0f;
    return evalRamp(rc, t, d);
  }
  case 4: return evalRamp(rc, u, d);
  case 5: {
    if (!textureMap) return rampNothing;
    const AColor c = textureMap->getTexColor(rc);
    return evalRamp(rc, (c.color.r + c.color.g + c.color.b) / 3.0f, d);
  }
  // 1 where the surface faces the ray head-on, 0 at grazing incidence, negative from behind, which
  // lands on the first key unless noise or key positions shift it.
  case 6: return evalRamp(rc, -dotf(rc.normal, rc.unitDirection), d);
  case 7: return evalPong(rc, 1.0f - u, v, d);
  case 8: {
    float r = std::sqrt(a * a + b * b);
    if (r > 1.0f) r = interpolation != 0 ? 1.0f : 0.0f;
    return evalRamp(rc, r, d);
  }
  // Maps the angle from [-pi, pi] to [0, 1]: the middle of the edge v = 0 gives 0.5, the middle of
  // the edge u = 1 gives 0.75.
  case 9: return evalRamp(rc, std::atan2(u - 0.5f, 0.5f - v) * 0.5f / 3.1415927f + 0.5f, d);
  case 10: return evalSweep(rc, u, v, d);
  case 11: {
    // Twice the distance to the nearer edge on each axis, so u = 0.9 gives 0.2 and the centre
    // gives 1.
    const float ta = 2.0f * (u > 0.5f ? 1.0f - u : u), tb = 2.0f * (v > 0.5f ? 1.0f - v : v);
    return evalRamp(rc, ta > tb ? ta : tb, d);
  }
  default: return rampNothing;
  }
}

float TexGradRamp::noiseValue(const Vector &p) const {
  const PerlinNoise *tables = getPerlinNoise();
  if (!tables) return 0.0f;
  auto P = [&](float f) { return float(tables->noise(block, p.x * f, p.y * f, p.z * f)); };
  float n = 0.0f;
  if (noiseType == 0) {
    n = P(1.0f);
  } else if (noiseType == 1 && noiseLevels == 1.0f) {
    n = P(1.0f);
  } else if (noiseType == 1 || noiseType == 2) {
    const bool turbulence = noiseType == 2;
    float f = 1.0f, L = noiseLevels;
    // Whole octaves double the frequency and halve the weight; the remainder scales one more.
    // Levels 2.5 weigh the octaves 1, 0.5 and 0.5 / 4 = 0.125.
    while (L >= 1.0f) {
      const float o = P(f);
      n += (turbulence ? std::fabs(o) : o) / f;
      f *= 2.0f;
      L -= 1.0f;
    }
    if (L > 0.0f) {
      const float o = P(f);
      n += L * (turbulence ? std::fabs(o) : o) / f;
    }
  }
  const float low = noiseLow, high = noiseHigh, m = noiseSmooth;
  // Equal thresholds leave no range to divide by, so the noise passes through uncut.
  if (!(high > low)) return n;
  const float x = (n + 1.0f) * 0.5f, range = high - low;
  float v;
  if (x < low - m) {
    v = 0.0f;
  } else if (x > high + m) {
    v = 1.0f;
  } else if (x < low + m) {
    // Dividing by m needs no check here: with m = 0 no x can be both at or above low - m and below
    // low + m.
    const float tau = (x - (low - m)) / (2.0f * m);
    v = (x - low) * tau * tau * (3.0f - 2.0f * tau) / range;
  } else if (x < high - m) {
    v = (x - low) / range;
  } else if (m > 0.0f) {
    const float tau = (x - (high - m)) / (2.0f * m), s = tau * tau * (3.0f - 2.0f * tau);
    v = (x - low) * (1.0f - s) / range + s;
  } else {
    v = (x - low) / range;
  }
  // Returns from the threshold range to the noise scale, so a low threshold of 0.2 puts the floor
  // at -0.6.
  return 2.0f * (low * (1.0f - v) + high * v) - 1.0f;
}

bool TexGradRamp::canGiveNothing() const {
  if (keys.empty()) return true;
  if (gradientType < 0 || gradientType > lastGradientType || gradientType == 3) return true;
  if (gradientType == 5 && !textureMap) return true;
  // A lone key is returned before blend is reached, so an unknown interpolation matters only from
  // two keys up.
  return keys.size() > 1 && (interpolation < 0 || interpolation > lastInterpolation);
}

void TexGradRamp::colorBoundsUVW(AColor &min, AColor &max) {
  // The ramp blends neighbouring keys, or answers (0, 0, 0, 0): the hull of
  // the keys' colours (a texture's bounds, a constant key's colour) and, where
  // it can come, of that one.
  bool any = false;
  auto widen = [&](AColor lo, AColor hi) {
    if (!any) {
      min = lo;
      max = hi;
      any = true;
      return;
    }
    min = channelMin(min, lo);
    max = channelMax(max, hi);
  };
  for (const GradRampKey &k : keys) {
    if (!k.texture) {
      widen(k.color, k.color);
      continue;
    }
    AColor lo, hi;
    k.texture->getTexColorBounds(lo, hi);
    if (alphaFromIntensity) {
      lo.alpha = intensity(lo);
      hi.alpha = intensity(hi);
    }
    widen(lo, hi);
  }
  // An empty key list always counts here, so min and max are set even when the loop above never
  // ran.
  if (canGiveNothing()) widen(rampNothing, rampNothing);
}

} // namespace LumoTextures
