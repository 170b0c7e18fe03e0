// TexLayered: a list of colour textures composited bottom first onto a
// transparent black accumulator, each by its blend mode with its own alpha as
// opacity, then clamped at 0 and scaled by an optional float texture. Bounds
// follow the same formulas in interval arithmetic.
#include <algorithm>
#include <cmath>
#include <vector>

#include "lumo/plugin_list.h"
#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/onetype/one_type_texture.h"
#include "utils/params/plugin_parameter.h"

namespace {

using namespace LumoTextures;

enum BlendMode {
  blendNone = 0,
  blendOver,
  blendIn,
  blendOut,
  blendAdd,
  blendSubtract,
  blendMultiply,
  blendDifference,
  blendLighten,
  blendDarken,
  blendSaturate,
  blendDesaturate,
  blendIlluminate
};

// One channel of the accumulator X under a layer value c of opacity a; false
// for a number that is no mode (X stays).
bool blendChannel(float &X, float c, float a, int mode) {
  switch (mode) {
  case blendNone: X = c; break;
  case blendOver: X = X * (1.0f - a) + c * a; break;
  case blendIn: X = X * a; break;
  case blendOut: X = X * (1.0f - a); break;
  case blendAdd: X = X + c * a; break;
  case blendSubtract: X = X - c * a; break;
  case blendMultiply: X = X * (1.0f - a) + (c * X) * a; break;
  case blendDifference: X = X * (1.0f - a) + std::fabs(c * a - X) * a; break;
  case blendLighten: X = X * (1.0f - a) + std::max(c * a, X) * a; break;
  case blendDarken: X = X * (1.0f - a) + std::min(c * a, X) * a; break;
  case blendSaturate: X = X + (c * X) * a; break;
  case blendDesaturate: X = X - (c * X) * a; break;
  case blendIlluminate: X = X * (1.0f - a) + (c * X * 2.0f) * a; break;
  default: return false;
  }
  return true;
}

void blendAlpha(float &A, float a, int mode) {
  switch (mode) {
  case blendNone: A = a; break;
  case blendOver: A = 1.0f - (1.0f - A) * (1.0f - a); break;
  case blendIn: A = A * a; break;
  case blendOut: A = A * (1.0f - a); break;
  default: break;
  }
}

// A closed interval; every operation gives an interval holding every result
// of the operation on members of its operands.
struct Span {
  float lo, hi;
};
Span spanOf(float a, float b) { return {std::fmin(a, b), std::fmax(a, b)}; }
Span operator+(Span x, Span y) { return {x.lo + y.lo, x.hi + y.hi}; }
Span operator-(Span x, Span y) { return {x.lo - y.hi, x.hi - y.lo}; }
Span operator*(Span x, Span y) {
  const float p[4] = {x.lo * y.lo, x.lo * y.hi, x.hi * y.lo, x.hi * y.hi};
  return {*std::min_element(p, p + 4), *std::max_element(p, p + 4)};
}
Span operator*(Span x, float k) { return spanOf(x.lo * k, x.hi * k); }
Span oneMinus(Span x) { return {1.0f - x.hi, 1.0f - x.lo}; }
Span spanAbs(Span x) {
  if (x.lo >= 0.0f) return x;
  if (x.hi <= 0.0f) return {-x.hi, -x.lo};
  return {0.0f, std::fmax(-x.lo, x.hi)};
}
Span spanMax(Span x, Span y) { return {std::fmax(x.lo, y.lo), std::fmax(x.hi, y.hi)}; }
Span spanMin(Span x, Span y) { return {std::fmin(x.lo, y.lo), std::fmin(x.hi, y.hi)}; }
Span spanJoin(Span x, Span y) { return {std::fmin(x.lo, y.lo), std::fmax(x.hi, y.hi)}; }

// The channel interval after a layer of value c and opacity a, each use of a
// taken on its own.
Span blendChannelSpan(Span X, Span c, Span a, int mode) {
  switch (mode) {
  case blendNone: return c;
  case blendOver: return X * oneMinus(a) + c * a;
  case blendIn: return X * a;
  case blendOut: return X * oneMinus(a);
  case blendAdd: return X + c * a;
  case blendSubtract: return X - c * a;
  case blendMultiply: return X * oneMinus(a) + (c * X) * a;
  case blendDifference: return X * oneMinus(a) + spanAbs(c * a - X) * a;
  case blendLighten: return X * oneMinus(a) + spanMax(c * a, X) * a;
  case blendDarken: return X * oneMinus(a) + spanMin(c * a, X) * a;
  case blendSaturate: return X + (c * X) * a;
  case blendDesaturate: return X - (c * X) * a;
  case blendIlluminate: return X * oneMinus(a) + (c * X * 2.0f) * a;
  default: return spanJoin(X, c);
  }
}

Span blendAlphaSpan(Span A, Span a, int mode) {
  switch (mode) {
  case blendNone: return a;
  case blendOver: return oneMinus(oneMinus(A) * oneMinus(a));
  case blendIn: return A * a;
  case blendOut: return A * oneMinus(a);
  case blendAdd:
  case blendSubtract:
  case blendMultiply:
  case blendDifference:
  case blendLighten:
  case blendDarken:
  case blendSaturate:
  case blendDesaturate:
  case blendIlluminate: return A;
  default: return spanJoin(A, a);
  }
}

// A layer's colour texture; a UVW generator answers the same id with an
// interface of another kind and is no layer.
TextureInterface *layerTexture(LUtils::PluginBase *obj) {
  LUtils::PluginInterface *i = obj ? obj->newInterface(LUtils::EXT_TEXTURE) : nullptr;
  return i && !LUtils::asUVWGen(i) ? static_cast<TextureInterface *>(i) : nullptr;
}

class TexLayered : public CommonTexture {
public:
  explicit TexLayered(LumoPluginDesc *desc) : CommonTexture(desc, 0) {}
  static void params(LumoSDK::Params<TexLayered> p) {
    using T = TexLayered;
    CommonTexture::params(p);
    p.add("textures", &T::textures, LUtils::EXT_TEXTURE);
    p.add("blend_modes", &T::blendModes, LumoSDK::listOf(LUtils::paramtype_int, 1),
          "0:None, 1:Over, 2:In, 3:Out, 4:Add, 5:Subtract, 6:Multiply, 7:Difference, 8:Lighten, 9:Darken, 10:Saturate, "
          "11:Desaturate, 12:Illuminate");
    p.add("alpha", &T::alpha);
  }

  // The arrays of the frame replace those of an earlier frame begin that no
  // frame end followed.
  void frameBegin(LumoRenderer *renderer) override {
    CommonTexture::frameBegin(renderer);
    const int n = textures.count();
    layers.assign(size_t(n), nullptr);
    for (int i = 0; i < n; i++) {
      layers[size_t(i)] = layerTexture(textures.get(i));
    }
    const double t = frameTime(renderer);
    LUtils::LumoPluginParameter *modes = blendModes.get();
    // A single value is no list (count -1): every layer is Over.
    const int m = modes ? modes->getCount(t) : 0;
    modeTable.assign(size_t(std::max(n, m)), int(blendOver));
    for (int i = 0; i < m; i++) modeTable[size_t(i)] = modes->getInt(i, t);
  }

  void frameEnd(LumoRenderer *renderer) override {
    CommonTexture::frameEnd(renderer);
    std::vector<TextureInterface *>().swap(layers);
    std::vector<int>().swap(modeTable);
  }

protected:
  AColor evalColor(const LumoContext &rc, bool &) override {
    AColor acc(0.0f, 0.0f, 0.0f, 0.0f);
    for (size_t i = 0; i < layers.size(); i++) {
      if (!layers[i]) continue;
      const AColor c = layers[i]->getTexColor(rc);
      const int mode = modeTable[i];
      for (int k = 0; k < 3; k++) blendChannel(acc.color[k], c.color[k], c.alpha, mode);
      blendAlpha(acc.alpha, c.alpha, mode);
    }
    AColor result(std::max(0.0f, acc.color.r), std::max(0.0f, acc.color.g), std::max(0.0f, acc.color.b), acc.alpha);
    if (alpha) {
      const float m = alpha->getTexFloat(rc);
      result.color *= m;
      result.alpha = m - (1.0f - result.alpha) * m;
    }
    return result;
  }

  // From the accumulator's start (0, 0, 0, 0) through every layer's formula,
  // then the clamp and the multiplier, so that every colour evalColor gives
  // lies inside.
  void evalColorBounds(AColor &min, AColor &max) override {
    Span X[4] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    for (size_t i = 0; i < layers.size(); i++) {
      if (!layers[i]) continue;
      AColor lo, hi;
      layers[i]->getTexColorBounds(lo, hi);
      const int mode = modeTable[i];
      const Span a = spanOf(lo.alpha, hi.alpha);
      for (int k = 0; k < 3; k++) {
        const Span next = blendChannelSpan(X[k], spanOf(lo.color[k], hi.color[k]), a, mode);
        X[k] = mode == blendNone ? next : spanJoin(X[k], next);
      }
      const Span nextAlpha = blendAlphaSpan(X[3], a, mode);
      X[3] = mode == blendNone ? nextAlpha : spanJoin(X[3], nextAlpha);
    }
    for (int k = 0; k < 3; k++) X[k] = {std::fmax(0.0f, X[k].lo), std::fmax(0.0f, X[k].hi)};
    if (alpha) {
      float m0, m1;
      alpha->getTexFloatBounds(m0, m1);
      const Span m = spanOf(m0, m1);
      // m - (1 - alpha) m is alpha times m.
      for (Span &s : X) s = s * m;
    }
    for (int k = 0; k < 3; k++) {
      min.color[k] = X[k].lo;
      max.color[k] = X[k].hi;
    }
    min.alpha = X[3].lo;
    max.alpha = X[3].hi;
  }

  Vector evalBumpGradient(const LumoContext &, bool &) override { return Vector(0.0f, 0.0f, 0.0f); }

private:
  LUtils::LumoPluginList textures;
  LumoSDK::Param blendModes;
  TextureFloatInterface *alpha;
  std::vector<TextureInterface *> layers;
  std::vector<int> modeTable;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexLayered, "TexLayered", 2006080801, "Layered texture plugin for Lumo");
