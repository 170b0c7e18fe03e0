// TexRamp: a list of colours at positions, looked up at a ramp coordinate
// that one of nine kinds takes from uv (V, U, their mean, radial, circular,
// box, the product or mean of two mirrored ramps, four corners), with seven
// interpolations between neighbours, uv distortion by noise and sine waves
// before the lookup and hue, saturation and value noise after it.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "plugins/textures/TexRamp/ramp_hsv.h"
#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/onetype/one_type_texture.h"
#include "utils/params/plugin_parameter.h"

namespace {

using namespace LumoTextures;

constexpr float rampPi = 3.1415927f;
// Positions closer than this keep their list order when sorted.
constexpr float rampSortTolerance = 1e-6f;

// The values are the numbers the type parameter takes, and their order matters: rampColor sends
// everything up to rampBox through rampCoordinate as a single lookup, and colorBoundsUVW treats
// everything past rampTartan as (0, 0, 0, 0).
enum RampType { rampV = 0, rampU, rampMean, rampRadial, rampCircular, rampBox, rampUV, rampFourCorner, rampTartan };
enum RampInterpolation { rampNone = 0, rampLinear, rampExpUp, rampExpDown, rampSmooth, rampBump, rampSpike };

// One stop of the ramp, or one corner for rampFourCorner. A non-null texture takes precedence over
// color.
struct RampEntry {
  float position;
  TextureInterface *texture;
  AColor color;
};

// The result where there is nothing to show: no entries, a type past rampTartan, or an unknown
// interpolation between two entries. Alpha is 0 as well.
const AColor rampZero(0.0f, 0.0f, 0.0f, 0.0f);

float rampWeight(double w) { return float(w); }

// Weights stay in double until here and are narrowed one by one, so callers pass both rather than
// deriving one from the other in single precision.
AColor rampMix(const AColor &a, double wa, const AColor &b, double wb) {
  return a * rampWeight(wa) + b * rampWeight(wb);
}

// Per-channel interval helpers of the bounds.
void rampJoin(AColor &lo, AColor &hi, const AColor &l, const AColor &h) {
  for (int i = 0; i < 3; i++) {
    lo.color[i] = std::fmin(lo.color[i], l.color[i]);
    hi.color[i] = std::fmax(hi.color[i], h.color[i]);
  }
  lo.alpha = std::fmin(lo.alpha, l.alpha);
  hi.alpha = std::fmax(hi.alpha, h.alpha);
}

// The range of a product of two values taken independently from [lo, hi], since the UV product
// multiplies two separate lookups. [-1, 2] gives [-2, 4], where squaring one value would miss the
// negative part. All four products are taken before lo is overwritten.
void rampSquareInterval(float &lo, float &hi) {
  const float c[4] = {lo * lo, lo * hi, hi * lo, hi * hi};
  lo = *std::min_element(c, c + 4);
  hi = *std::max_element(c, c + 4);
}

// An entry's colour texture; a UVW generator answers the same id with an
// interface of another kind and leaves the entry a constant.
TextureInterface *entryTexture(LUtils::PluginBase *obj) {
  LUtils::PluginInterface *i = obj ? obj->newInterface(LUtils::EXT_TEXTURE) : nullptr;
  return i && !LUtils::asUVWGen(i) ? static_cast<TextureInterface *>(i) : nullptr;
}

class TexRamp : public MappedTexture {
public:
  explicit TexRamp(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexRamp> p) {
    using T = TexRamp;
    MappedTexture::params(p, 0);
    p.add("positions", &T::positions, 0.5f, "positions of the given colors");
    p.add("colors", &T::colors, LumoSDK::listOf(LUtils::paramtype_texture), "the given colors");
    p.add("type", &T::type, 0, "0:V, 1:U, 2:(U+V)/2, 3:radial, 4:circular, 5:box, 6:UV, 7:four corner, 8:tartan");
    p.add("interpolation", &T::interpolation, 1, "0:none, 1:linear, 2:expUp, 3:expDown, 4:smooth, 5:bump, 6:spike");
    p.add("u_wave", &T::uWave, 0.0f, "Sine wave offset in the u direction");
    p.add("v_wave", &T::vWave, 0.0f, "Sine wave offset in the v direction");
    p.add("noise_amount", &T::noiseAmount, 0.0f, "Distortion noise amount");
    p.add("noise_frequency", &T::noiseFrequency, 0.5f, "Distortion noise frequency");
    p.add("hue_noise_amount", &T::hueNoiseAmount, 0.0f, "Hue noise amount");
    p.add("hue_noise_frequency", &T::hueNoiseFrequency, 0.5f, "Hue noise frequency");
    p.add("saturation_noise_amount", &T::saturationNoiseAmount, 0.0f, "Saturation noise amount");
    p.add("saturation_noise_frequency", &T::saturationNoiseFrequency, 0.5f, "Saturation noise frequency");
    p.add("value_noise_amount", &T::valueNoiseAmount, 0.0f, "Value noise amount");
    p.add("value_noise_frequency", &T::valueNoiseFrequency, 0.5f, "Value noise frequency");
  }

  // Rebuilds the entries and the derived noise factors from the parameters at the frame's time;
  // evaluation and bounds read these rather than the lists.
  void frameBegin(LumoRenderer *renderer) override {
    MappedTexture::frameBegin(renderer);
    const double t = frameTime(renderer);
    LUtils::LumoPluginParameter *colorList = colors.get(), *positionList = positions.param.get();
    const int nc = colorList ? colorList->getCount(t) : 0, np = positionList ? positionList->getCount(t) : 0;
    // Colours and positions pair up by index, so the shorter list decides and a missing list
    // leaves no entries.
    const int n = std::max(0, std::min(nc, np));
    entries.resize(size_t(n));
    for (int i = 0; i < n; i++) {
      RampEntry &e = entries[size_t(i)];
      e.texture = entryTexture(colorList->getObject(i, t));
      e.color = colorList->getAColor(i, t);
      e.position = positionList->getFloat(i, t);
    }
    // lookupRamp scans for the first position not below its coordinate, so the entries must
    // ascend. The four corners are identified by list index instead, and sorting would move
    // colours to other corners.
    if (type != rampFourCorner) {
      for (int c = 0; c + 1 < n; c++) {
        int m = c;
        for (int j = c + 1; j < n; j++)
          if (entries[size_t(j)].position < entries[size_t(m)].position - rampSortTolerance) m = j;
        std::swap(entries[size_t(c)], entries[size_t(m)]);
      }
    }
    // Derived from the values just cached, so the factors never compound.
    distortAmount = noiseAmount * 2.0f;
    // The default frequency 0.5 becomes 7.5, so u running from 0 to 1 covers 7.5 units of the
    // noise's input.
    distortFrequency = noiseFrequency * 15.0f;
    hueAmount = hueNoiseAmount * 2.0f;
    hueFrequency = hueNoiseFrequency * 15.0f;
    saturationAmount = saturationNoiseAmount * 2.0f;
    saturationFrequency = saturationNoiseFrequency * 15.0f;
    valueAmount = valueNoiseAmount * 2.0f;
    valueFrequency = valueNoiseFrequency * 15.0f;
    hsvNoise = hueAmount != 0.0f || saturationAmount != 0.0f || valueAmount != 0.0f;
  }

protected:
  // Distortion, waves and wrapping come before the lookup, because rampCoordinate and the corner
  // weights expect u and v in [0, 1]. The colour noise then samples at the moved and wrapped
  // coordinates, so it follows the distortion.
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override {
    float u = uvw.x, v = uvw.y;
    if (distortAmount != 0.0f) {
      // One noise value shifts u and v by the same amount, so the distortion moves points along
      // the diagonal.
      const double n = perlin(noiseBlock, u * distortFrequency, v * distortFrequency, 0.0);
      const float g = float(double(distortAmount) * n);
      u += g;
      v += g;
    }
    // The v wave is driven by u as it was before the u wave; using the moved u would make one wave
    // bend the other.
    const float u0 = u;
    if (uWave != 0.0f) u = u - uWave * float(std::sin(double(v * rampPi * 2.0f)));
    if (vWave != 0.0f) v = v + vWave * float(std::sin(double(u0 * rampPi * 2.0f)));
    // Only values outside [0, 1] wrap: 1.25 becomes 0.25 and -0.25 becomes 0.75, but exactly 1
    // stays 1 and still reaches the end of the ramp instead of jumping to its start.
    if (u < 0.0f || u > 1.0f) u = u - std::floor(u);
    if (v < 0.0f || v > 1.0f) v = v - std::floor(v);
    AColor c = rampColor(rc, u, v);
    if (hsvNoise) applyHSVNoise(c, u, v);
    return c;
  }

  // The footprint is ignored: a filtered lookup gives the same point sample.
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }

  // Every value lies in the hull of the entries' colours (the weights of
  // every interpolation and of the corner blend are convex), with these
  // exceptions: a kind that gives (0, 0, 0, 0) joins 0, the UV product
  // squares the interval and the HSV noise can reach [0, 1] and beyond.
  void colorBoundsUVW(AColor &min, AColor &max) override {
    const int n = int(entries.size());
    const bool none = n == 0 || type > rampTartan;
    // The inverted interval is a neutral start: the first entry joined replaces both ends.
    min = none ? rampZero : AColor(1e18f, 1e18f, 1e18f, 1e18f);
    max = none ? rampZero : AColor(-1e18f, -1e18f, -1e18f, -1e18f);
    for (int i = 0; i < (none ? 0 : n); i++) {
      const RampEntry &e = entries[size_t(i)];
      AColor lo = e.color, hi = e.color;
      if (e.texture) {
        e.texture->getTexColorBounds(lo, hi);
        if (alphaFromIntensity) {
          lo.alpha = intensity(lo);
          hi.alpha = intensity(hi);
        }
      }
      rampJoin(min, max, lo, hi);
    }
    const bool unknownInterpolation = interpolation < rampNone || interpolation > rampSpike;
    // With fewer than four corners the weights in use can sum to less than 1, which pulls the
    // result towards 0. An unknown interpolation gives 0 only between two entries, so a single
    // entry is not affected. This join must precede the squaring below, since the product may have
    // such a 0 as a factor.
    if ((type == rampFourCorner && n < 4) || (type != rampFourCorner && n > 1 && unknownInterpolation))
      rampJoin(min, max, rampZero, rampZero);
    if (type == rampUV) {
      for (int i = 0; i < 3; i++) rampSquareInterval(min.color[i], max.color[i]);
      rampSquareInterval(min.alpha, max.alpha);
    }
    if (hsvNoise) {
      // The conversion moves values between the channels: each may take the
      // colour's largest or smallest channel, or 0 to 1 where the noise
      // clamps. A colour with a channel below 0 and its largest above 0 has
      // a saturation above 1, which a raised value carries without limit
      // below 0; one with every channel below 0 a negative saturation, which
      // carries it without limit above 1.
      const float lowest = std::fmin(min.color.r, std::fmin(min.color.g, min.color.b));
      const float highest = std::fmax(max.color.r, std::fmax(max.color.g, max.color.b));
      // The largest channel of any colour within the bounds is at least this value. Only when it
      // is negative can a colour have every channel below 0.
      const float leastLargest = std::fmax(min.color.r, std::fmax(min.color.g, min.color.b));
      const bool raised = lowest < 0.0f && valueAmount != 0.0f;
      for (int i = 0; i < 3; i++) {
        min.color[i] = raised ? -1e18f : std::fmin(lowest, 0.0f);
        max.color[i] = raised && leastLargest < 0.0f ? 1e18f : std::fmax(highest, 1.0f);
      }
    }
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferences(rc, uvw, fp);
  }

private:
  // The texture is evaluated at the shading context, not at the ramp's u and v, so distortion and
  // waves change which entry is chosen but not where its texture is sampled.
  AColor entryColor(const LumoContext &rc, int i) const {
    const RampEntry &e = entries[size_t(i)];
    return e.texture ? e.texture->getTexColor(rc) : e.color;
  }

  AColor rampColor(const LumoContext &rc, float u, float v) const {
    if (type <= rampBox) return lookupRamp(rc, rampCoordinate(u, v, type));
    if (type == rampUV || type == rampTartan) {
      // Each coordinate is mirrored about the middle: 0.5 gives 0, 0.25 and 0.75 give 0.5, and
      // both edges give 1.
      const float a = 2.0f * std::fabs(u - 0.5f), b = 2.0f * std::fabs(v - 0.5f);
      const AColor A = lookupRamp(rc, b);
      const AColor B = lookupRamp(rc, a);
      if (type == rampTartan) return (A + B) * 0.5f;
      return AColor(A.color.r * B.color.r, A.color.g * B.color.g, A.color.b * B.color.b, A.alpha * B.alpha);
    }
    if (type == rampFourCorner) {
      const int n = int(entries.size());
      const double du = u, dv = v;
      // Bilinear weights that sum to 1: entry 0 sits at (0, 0), 1 at (1, 0), 2 at (0, 1) and 3 at
      // (1, 1). At u 0.25, v 0.5 they are 0.375, 0.125, 0.375 and 0.125. Further entries are
      // ignored.
      const double w[4] = {(1.0 - du) * (1.0 - dv), du * (1.0 - dv), (1.0 - du) * dv, du * dv};
      AColor c = rampZero;
      for (int i = 0; i < 4 && i < n; i++) c += entryColor(rc, i) * rampWeight(w[i]);
      return c;
    }
    return rampZero;
  }

  static double rampCoordinate(float u, float v, int kind) {
    switch (kind) {
    case rampV: return v;
    case rampU: return u;
    case rampMean: return (double(v) + double(u)) * 0.5;
    case rampRadial: {
      const float x = u - 0.5f, y = v - 0.5f;
      // With x as the first argument the angle starts at the +v direction: (0.5, 1) gives 0.5 and
      // (1, 0.5) gives 0.75. The seam between 0 and 1 runs from the centre towards v = 0.
      return float(std::atan2(x, y)) * 0.5f / rampPi + 0.5f;
    }
    case rampCircular: {
      const float x = u - 0.5f, y = v - 0.5f;
      // The factor 2 brings the corners to 1; the middle of an edge gives about 0.707.
      return std::sqrt((x * x + y * y) * 2.0f);
    }
    case rampBox: return 2.0f * std::fmax(std::fabs(u - 0.5f), std::fabs(v - 0.5f));
    default: return 0.0;
    }
  }

  // Before the first position and after the last, the end colours hold. In between, the two
  // neighbours are blended by the interpolation.
  AColor lookupRamp(const LumoContext &rc, double t) const {
    const int n = int(entries.size());
    if (n == 0) return rampZero;
    // The negated comparison also steps past NaN, so a NaN coordinate ends at the last entry
    // instead of in the blend.
    int c = 0;
    while (c < n && !(double(entries[size_t(c)].position) >= t)) c++;
    if (c == 0) return entryColor(rc, 0);
    if (c == n) return entryColor(rc, n - 1);
    const AColor A = entryColor(rc, c - 1);
    const AColor B = entryColor(rc, c);
    const double p0 = entries[size_t(c - 1)].position, p1 = entries[size_t(c)].position;
    // The scan leaves p0 < t <= p1, so the divisor is positive even when positions repeat; equal
    // positions make a hard step. With p0 0.2, p1 0.6 and t 0.3, F is 0.25 and G is 0.75.
    const double F = (t - p0) / (p1 - p0), G = (p1 - t) / (p1 - p0);
    switch (interpolation) {
    case rampNone: return A;
    case rampLinear:
    case rampBump:
    case rampSpike: return rampMix(A, G, B, F);
    // Starts slowly: halfway between the entries B has the weight 0.25. rampExpDown is the
    // opposite, with 0.75 there.
    case rampExpUp: return rampMix(A, 1.0 - F * F, B, F * F);
    case rampExpDown: return rampMix(A, G * G, B, 1.0 - G * G);
    case rampSmooth: {
      // Smoothstep, flat at both entries: F 0.25 gives 0.15625 and F 0.5 gives 0.5.
      const double S = F * F * (3.0 - 2.0 * F);
      return rampMix(A, 1.0 - S, B, S);
    }
    default: return rampZero;
    }
  }

  // Hue, saturation and value share one noise field, so equal frequencies give them the same noise
  // value at a point.
  float noiseAt(float u, float v, float frequency) const {
    return float(perlin(noiseBlock, u * frequency, v * frequency, 0.0));
  }

  void applyHSVNoise(AColor &c, float u, float v) const {
    RampHSV hsv = rampRGBToHSV(c.color.r, c.color.g, c.color.b);
    if (hueAmount != 0.0f) {
      const float n = noiseAt(u, v, hueFrequency);
      // A hue amount of 0.5 is doubled to 1, so a noise of -0.25 turns the hue by -90 degrees.
      // fmod keeps the sign: hue 30 becomes -60, which the next line lifts to 300.
      hsv.h = std::fmod(hsv.h + n * (hueAmount * 360.0f), 360.0f);
      if (hsv.h < 0.0f) hsv.h += 360.0f;
    }
    if (saturationAmount != 0.0f)
      hsv.s = std::clamp(hsv.s + noiseAt(u, v, saturationFrequency) * saturationAmount, 0.0f, 1.0f);
    // The clamp applies only with a non-zero amount, so a value above 1 survives hue or saturation
    // noise alone but is cut to 1 once value noise is on.
    if (valueAmount != 0.0f) hsv.v = std::clamp(hsv.v + noiseAt(u, v, valueFrequency) * valueAmount, 0.0f, 1.0f);
    rampHSVToRGB(hsv, c.color.r, c.color.g, c.color.b);
  }

  LumoSDK::Animated<float> positions;
  LumoSDK::Param colors;
  int type;
  int interpolation;
  float uWave, vWave;
  float noiseAmount, noiseFrequency;
  float hueNoiseAmount, hueNoiseFrequency;
  float saturationNoiseAmount, saturationNoiseFrequency;
  float valueNoiseAmount, valueNoiseFrequency;

  // Filled by frameBegin and only read during evaluation; ascending by position except for
  // rampFourCorner.
  std::vector<RampEntry> entries;
  NoiseParams noiseBlock;
  float distortAmount = 0.0f, distortFrequency = 0.0f;
  float hueAmount = 0.0f, hueFrequency = 0.0f;
  float saturationAmount = 0.0f, saturationFrequency = 0.0f;
  float valueAmount = 0.0f, valueFrequency = 0.0f;
  bool hsvNoise = false;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexRamp, "TexRamp", 200512270, "Ramp Texture plugin for Lumo");
