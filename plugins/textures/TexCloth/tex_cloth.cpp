// TexCloth: a plain weave. u threads and v threads cross over and under each
// other in a checkerboard, each a rounded strand arching between the two
// crossings where it lies below, on a gap colour; waves and noise bend the
// paths, noise varies the widths and the brightness.
#include <cmath>

#include "plugins/textures/base/color_intervals.h"
#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/base/texture_input.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;

// The wave constant is 6.28318, not 2 pi to single precision; the arch
// takes pi as 3.1415927.
constexpr float clothWaveK = 6.28318f;
constexpr float clothPi = 3.1415927f;
// Spreads and randomness at or below this take no noise lookup.
constexpr float clothNoiseFloor = 1e-5f;

float clothSin(float x) { return float(std::sin(double(x))); }

float clothCell(float x) {
  float f = x - std::trunc(x);
  if (f < 0.0f) f += 1.0f;
  return f;
}

// The position along a thread between its two under-crossings. A width of 2
// leaves the arch no length (divisor 0): the middle of the arch is taken.
float clothArch(float numerator, float divisor) { return divisor != 0.0f ? numerator / divisor : 0.5f; }

// Across a thread of width w: 0 on its centre line, 1 at its edges.
float clothAcross(float offset, float w) { return std::fabs(w / 4.0f - offset) / (w / 4.0f); }

class TexCloth : public MappedTexture {
public:
  explicit TexCloth(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexCloth> p) {
    using T = TexCloth;
    MappedTexture::params(p, 0);
    p.add("gap_color", &T::gapColor);
    p.add("u_color", &T::uColor);
    p.add("v_color", &T::vColor);
    p.add("u_width", &T::uWidth);
    p.add("v_width", &T::vWidth);
    p.add("u_wave", &T::uWave);
    p.add("v_wave", &T::vWave);
    p.add("randomness", &T::randomness);
    p.add("width_spread", &T::widthSpread);
    p.add("bright_spread", &T::brightSpread);
  }

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override {
    const AColor G = inputOr(gapColor, rc, builtinGap);
    AColor U = inputOr(uColor, rc, builtinU);
    AColor V = inputOr(vColor, rc, builtinV);
    float uw = inputOr(uWidth, rc, 0.75f), vw = inputOr(vWidth, rc, 0.75f);
    const float wu = inputOr(uWave, rc, 0.0f), wv = inputOr(vWave, rc, 0.0f);
    const float r = inputOr(randomness, rc, 0.0f);
    const float ws = inputOr(widthSpread, rc, 0.0f), bs = inputOr(brightSpread, rc, 0.0f);

    const float u = uvw.x, v = uvw.y;
    float x = u - wu * clothSin(v * clothWaveK);
    float y = v + wv * clothSin(u * clothWaveK);
    if (r > clothNoiseFloor || bs > clothNoiseFloor) {
      const float n = float(perlin(noiseBlock, u, v, 0.0));
      if (r > clothNoiseFloor) {
        x += r * n;
        y += r * n;
      }
      if (bs > clothNoiseFloor) {
        const float beta = (n + 1.0f) * 0.5f * bs;
        U = U * (1.0f - beta) + G * beta;
        V = V * (1.0f - beta) + G * beta;
      }
    }
    if (ws > clothNoiseFloor) {
      const float nw = float(perlin(noiseBlock, u * 0.2f, v * 0.2f, 0.0));
      const float omega = (nw + 1.0f) * 0.5f * ws;
      uw = uw - omega;
      vw = vw - (ws - omega);
    }

    const float a = clothCell(x), b = clothCell(y);
    const float uh = uw * 0.5f, vh = vw * 0.5f;
    const bool upperV = 0.5f < b && double(b) < double(vh) + 0.5;
    const bool upperU = 0.5f < a && double(a) < double(uh) + 0.5;
    float d, s;
    const AColor *thread;
    if (a < 0.5f) {
      if (b < vh) {
        thread = &V;
        d = clothAcross(b, vw);
        s = clothArch(0.5f + a - uh, 1.0f - uh);
      } else if (a < uh) {
        thread = &U;
        d = clothAcross(a, uw);
        s = clothArch(b - vh, 1.0f - vh);
      } else if (upperV) {
        thread = &V;
        d = clothAcross(b - 0.5f, vw);
        s = clothArch(a - uh, 1.0f - uh);
      } else {
        return G;
      }
    } else if (upperV) {
      thread = &V;
      d = clothAcross(b - 0.5f, vw);
      s = clothArch(a - uh, 1.0f - uh);
    } else if (upperU) {
      thread = &U;
      d = clothAcross(a - 0.5f, uw);
      s = clothArch(b < 0.5f ? b + 0.5f - vh : b - 0.5f - vh, 1.0f - vh);
    } else if (b < vh) {
      thread = &V;
      d = clothAcross(b, vw);
      s = clothArch(a - 0.5f - uh, 1.0f - uh);
    } else {
      return G;
    }
    // An arch position before the start of its arch (a = 0.5 exactly, where
    // no u thread is taken over the v thread below it, or widths above 1)
    // would give a negative brightness, the thread colour pushed beyond the
    // gap's: the gap shows there.
    const float k = std::fmax(0.0f, std::sqrt(1.0f - d * d) * float(std::sin(double(clothPi * s))));
    return *thread * k + G * (1.0f - k);
  }

  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }

  // The range of the three colours; widths and waves only mix them. The
  // bright spread takes a thread to the gap by the weight 1 - k (1 - beta),
  // which lies in [0, max(1, spread)]: beyond the gap colour for a spread
  // above 1.
  void colorBoundsUVW(AColor &min, AColor &max) override {
    AColor lo[3] = {builtinGap, builtinU, builtinV}, hi[3] = {builtinGap, builtinU, builtinV};
    TextureInterface *inputs[3] = {gapColor, uColor, vColor};
    for (int i = 0; i < 3; i++)
      if (inputs[i]) inputs[i]->getTexColorBounds(lo[i], hi[i]);
    min = channelMin(channelMin(lo[0], lo[1]), lo[2]);
    max = channelMax(channelMax(hi[0], hi[1]), hi[2]);
    float spreadLo = 0.0f, spreadHi = 0.0f;
    if (brightSpread) brightSpread->getTexFloatBounds(spreadLo, spreadHi);
    if (!(spreadHi > 1.0f)) return;
    for (int i = 1; i < 3; i++) {
      AColor tlo, thi;
      lerpBounds(lo[i], hi[i], lo[0], hi[0], spreadHi, spreadHi, tlo, thi);
      min = channelMin(min, tlo);
      max = channelMax(max, thi);
    }
  }

  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) override {
    return gradientByDifferences(rc, uvw, fp);
  }

private:
  TextureInterface *gapColor;
  TextureInterface *uColor;
  TextureInterface *vColor;
  TextureFloatInterface *uWidth;
  TextureFloatInterface *vWidth;
  TextureFloatInterface *uWave;
  TextureFloatInterface *vWave;
  TextureFloatInterface *randomness;
  TextureFloatInterface *widthSpread;
  TextureFloatInterface *brightSpread;
  NoiseParams noiseBlock;
  AColor builtinGap{0.0f, 0.0f, 0.0f, 1.0f};
  AColor builtinU{1.0f, 1.0f, 1.0f, 1.0f};
  AColor builtinV{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexCloth, "TexCloth", 200505130, "Cloth Texture plugin for Lumo");
