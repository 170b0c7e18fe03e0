// The colour adjustments, their interval form, the bump rule, the bounds of a
// two-texture blend and the life cycle of the per-thread cache and the shared
// noise.
#include "plugins/textures/base/common_texture.h"

#include <algorithm>
#include <cmath>

#include "lumo/frame_data.h"
#include "lumo/lumo_context.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"

namespace LumoTextures {

using LUtils::Color;

PluginInterface *LumoTexture::newInterface(uint64_t id) {
  // The cast selects the TextureInterface base of this object, and ids not handled here go on to
  // the plug-in base.
  if (id == LUtils::EXT_TEXTURE) return static_cast<TextureInterface *>(this);
  return LumoPlugin::newInterface(id);
}

double frameTime(LumoRenderer *renderer) {
  LUtils::LumoFrameData *fd = renderer ? renderer->getFrameData() : nullptr;
  // Without a renderer or frame data the time is 0, so callers can read parameters without a test
  // of their own.
  return fd ? fd->t : 0.0;
}

void blendBounds(TextureInterface *a, const AColor &aFallback, TextureInterface *b, const AColor &bFallback,
                 AColor &min, AColor &max) {
  AColor a0 = aFallback, a1 = aFallback, b0 = bFallback, b1 = bFallback;
  if (a) a->getTexColorBounds(a0, a1);
  if (b) b->getTexColorBounds(b0, b1);
  for (int i = 0; i < 3; i++) {
    // The hull holds any mix with a weight in [0, 1]: a fixed 0.2 and a range [0.5, 0.9] give
    // [0.2, 0.9]. If one operand is NaN, fmin and fmax return the other.
    min.color[i] = std::fmin(a0.color[i], b0.color[i]);
    max.color[i] = std::fmax(a1.color[i], b1.color[i]);
  }
  min.alpha = std::fmin(a0.alpha, b0.alpha);
  max.alpha = std::fmax(a1.alpha, b1.alpha);
}

// Outputs.

AColor CommonTransparencyTex::getTexColor(const LumoContext &rc) {
  // Reads the owner's finished colour, after inversion and multipliers, and can be served from its
  // cache. An alpha of 0.25 gives a grey of 0.75.
  const float t = 1.0f - owner->getTexColor(rc).alpha;
  return AColor(t, t, t, 1.0f);
}

void CommonTransparencyTex::getTexColorBounds(AColor &min, AColor &max) {
  AColor lo, hi;
  owner->getTexColorBounds(lo, hi);
  // The complement swaps the ends: alpha in [0.2, 0.9] gives transparency in [0.1, 0.8].
  const float a = 1.0f - hi.alpha, b = 1.0f - lo.alpha;
  min = AColor(a, a, a, 1.0f);
  max = AColor(b, b, b, 1.0f);
}

Vector CommonTransparencyTex::getTexColorBumpGradient(const LumoContext &rc) {
  // Negated because transparency falls where the owner's value rises.
  return -owner->getTexColorBumpGradient(rc);
}

float CommonAlphaTex::getTexFloat(const LumoContext &rc) { return owner->getTexColor(rc).alpha; }

void CommonAlphaTex::getTexFloatBounds(float &min, float &max) {
  AColor lo, hi;
  owner->getTexColorBounds(lo, hi);
  min = lo.alpha;
  max = hi.alpha;
}

float CommonIntensTex::getTexFloat(const LumoContext &rc) { return intensity(owner->getTexColor(rc)); }

void CommonIntensTex::getTexFloatBounds(float &min, float &max) {
  AColor lo, hi;
  owner->getTexColorBounds(lo, hi);
  // The ends hold as long as intensity does not fall when a channel grows.
  min = intensity(lo);
  max = intensity(hi);
}

Vector CommonIntensTex::getTexFloatBumpGradient(const LumoContext &rc) { return owner->getTexColorBumpGradient(rc); }

// CommonTexture.

CommonTexture::CommonTexture(LumoPluginDesc *desc, int opts) : LumoTexture(desc), options(opts) {
  // Each output keeps a plain pointer back to this texture. They are members and end with it, so
  // the pointer needs no release.
  outTransparency.owner = this;
  outAlpha.owner = this;
  outIntensity.owner = this;
}

// Covers a texture destroyed without a renderEnd, which would otherwise keep its hold on the
// shared noise.
CommonTexture::~CommonTexture() { dropNoise(); }

// The noise goes back to the renderer it was taken from, so the two pointers are set and cleared
// together. Clearing them makes a repeated call do nothing.
void CommonTexture::dropNoise() {
  if (noise) releaseSharedNoise(noiseRenderer, noise);
  noise = nullptr;
  noiseRenderer = nullptr;
}

void CommonTexture::allocateCache(LumoRenderer *renderer) { cache.allocate(renderThreadCount(renderer)); }

void CommonTexture::renderBegin(LumoRenderer *renderer) {
  allocateCache(renderer);
  // A second renderBegin without renderEnd must not count the texture twice.
  dropNoise();
  if (options & optionNoise) {
    noise = getSharedNoise(renderer);
    noiseRenderer = noise ? renderer : nullptr;
  }
}

void CommonTexture::renderEnd(LumoRenderer *) {
  cache.free();
  dropNoise();
}

void CommonTexture::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // A frame can begin without a renderBegin before it, or after renderEnd has freed the cache.
  if (!cache.allocated()) allocateCache(renderer);
  // Parameters may change between frames, so a colour kept from the last one must not be found
  // again.
  cache.clear();
}

void CommonTexture::applyInvert(AColor &c) const {
  if (!invert) return;
  // Only the lower end is clamped: 1.4 gives 0, but -0.5 gives 1.5.
  c.color.r = std::max(0.0f, 1.0f - c.color.r);
  c.color.g = std::max(0.0f, 1.0f - c.color.g);
  c.color.b = std::max(0.0f, 1.0f - c.color.b);
  if (invertAlpha) c.alpha = std::max(0.0f, 1.0f - c.alpha);
}

void CommonTexture::applyAlphaFromIntensity(AColor &c) const {
  // Reads the colour as it stands at the call, so its place among the other steps decides the
  // alpha.
  if (alphaFromIntensity) c.alpha = intensity(c);
}

// The multiplier comes before the offset: 0.5 with multiplier 0.8 and offset 0.1 gives 0.5, where
// the reverse order would give 0.48. The alpha of the two colour inputs is ignored; alpha has its
// own pair.
void CommonTexture::applyMultipliers(const LumoContext &rc, AColor &c) const {
  if (colorMult) {
    const AColor m = colorMult->getTexColor(rc);
    c.color.r *= m.color.r;
    c.color.g *= m.color.g;
    c.color.b *= m.color.b;
  }
  if (colorOffset) {
    const AColor o = colorOffset->getTexColor(rc);
    c.color.r += o.color.r;
    c.color.g += o.color.g;
    c.color.b += o.color.b;
  }
  if (alphaMult) c.alpha *= alphaMult->getTexFloat(rc);
  if (alphaOffset) c.alpha += alphaOffset->getTexFloat(rc);
}

AColor CommonTexture::getTexColor(const LumoContext &rc) {
  // The flag bypasses both the lookup and the store.
  const bool useCache = cache.allocated() && !(rc.rayFlags & LumoContext::flagNoCaching);
  const int thread = rc.getRenderThreadIndex();
  if (useCache) {
    // An entry counts only for the same thread, ray level and shade stamp. It holds the adjusted
    // colour, so nothing is applied to it again.
    if (const TexShadeCacheEntry *e = cache.find(thread, rc.rayLevel, rc.shadeStamp)) return e->color;
  }
  bool uvwValid = true;
  AColor c = evalColor(rc, uvwValid);
  // The substitute colour is returned as it is, without inversion or multipliers, and is not
  // stored.
  if (!uvwValid) return nouvwColor ? nouvwColor->getTexColor(rc) : AColor(0.5f, 0.5f, 0.5f, 1.0f);
  // A raw colour skips the multipliers and the clamp. Inversion is a plain sign change here, so
  // 0.3 becomes -0.3, and alpha stays as it was. Returning here keeps raw colours out of the
  // cache.
  if (rc.rayFlags & LumoContext::flagRawColor) {
    if (invert) {
      c.color.r = 0.0f - c.color.r;
      c.color.g = 0.0f - c.color.g;
      c.color.b = 0.0f - c.color.b;
    }
    return c;
  }
  // The order changes the result. For 0.8 with invert on and a multiplier of 0.5, mode 1 gives (1
  // - 0.8) * 0.5 = 0.1 and mode 0 gives 1 - 0.8 * 0.5 = 0.6. In mode 0 an alpha taken from
  // intensity also replaces the multiplied alpha. Any other mode applies the multipliers alone.
  if (compatibilityWith == 1) {
    applyInvert(c);
    applyAlphaFromIntensity(c);
    applyMultipliers(rc, c);
  } else if (compatibilityWith == 0) {
    applyMultipliers(rc, c);
    applyInvert(c);
    applyAlphaFromIntensity(c);
  } else {
    applyMultipliers(rc, c);
  }
  if (useCache) {
    if (TexShadeCacheEntry *e = cache.slot(thread, rc.rayLevel)) {
      e->stamp = rc.shadeStamp;
      e->color = c;
    }
  }
  return c;
}

namespace {

// The four candidates are passed by value, so a caller may hand in lo and hi as outputs although
// the candidates were computed from them.
void hull4(float a, float b, float c, float d, float &lo, float &hi) {
  lo = std::min(std::min(a, b), std::min(c, d));
  hi = std::max(std::max(a, b), std::max(c, d));
}

// A negative factor can swap the ends, so all four products are compared: [-1, 2] times [-3, 1]
// gives [-6, 3].
void mulInterval(float &lo, float &hi, float mlo, float mhi) { hull4(lo * mlo, lo * mhi, hi * mlo, hi * mhi, lo, hi); }

void addInterval(float &lo, float &hi, float olo, float ohi) { hull4(lo + olo, lo + ohi, hi + olo, hi + ohi, lo, hi); }

// Inversion reverses the ends and clamps like applyInvert: [0.2, 1.5] becomes [0, 0.8].
void invertInterval(float &lo, float &hi) {
  const float p = std::max(0.0f, 1.0f - lo), q = std::max(0.0f, 1.0f - hi);
  lo = std::min(p, q);
  hi = std::max(p, q);
}

} // namespace

void CommonTexture::getTexColorBounds(AColor &min, AColor &max) {
  AColor lo, hi;
  evalColorBounds(lo, hi);
  // Pointers to the channel ends let the loops below change lo and hi in place.
  float *l[3] = {&lo.color.r, &lo.color.g, &lo.color.b};
  float *h[3] = {&hi.color.r, &hi.color.g, &hi.color.b};
  if (invert) {
    for (int i = 0; i < 3; i++) invertInterval(*l[i], *h[i]);
    if (invertAlpha) {
      invertInterval(lo.alpha, hi.alpha);
    } else {
      const float a = std::min(lo.alpha, hi.alpha), b = std::max(lo.alpha, hi.alpha);
      lo.alpha = a;
      hi.alpha = b;
    }
  }
  // Uses the colour ends after inversion but before the multipliers.
  if (alphaFromIntensity) {
    lo.alpha = intensity(lo);
    hi.alpha = intensity(hi);
  }
  // A colour input's bounds applied per channel with op (product or sum).
  auto colorStep = [&](TextureInterface *input, void (*op)(float &, float &, float, float)) {
    // An unconnected input leaves the range alone, just as evaluation skips it.
    if (!input) return;
    AColor ilo, ihi;
    input->getTexColorBounds(ilo, ihi);
    const float il[3] = {ilo.color.r, ilo.color.g, ilo.color.b};
    const float ih[3] = {ihi.color.r, ihi.color.g, ihi.color.b};
    for (int i = 0; i < 3; i++) op(*l[i], *h[i], il[i], ih[i]);
  };
  colorStep(colorMult, mulInterval);
  colorStep(colorOffset, addInterval);
  auto alphaStep = [&](TextureFloatInterface *input, void (*op)(float &, float &, float, float)) {
    if (!input) return;
    float flo, fhi;
    input->getTexFloatBounds(flo, fhi);
    op(lo.alpha, hi.alpha, flo, fhi);
  };
  alphaStep(alphaMult, mulInterval);
  alphaStep(alphaOffset, addInterval);
  min = lo;
  max = hi;
}

// Starts from the pattern's own gradient and applies the adjustments that the compatibility mode
// lets into the bump. Nothing here is cached.
Vector CommonTexture::getTexColorBumpGradient(const LumoContext &rc) {
  bool uvwValid = true;
  Vector g = evalBumpGradient(rc, uvwValid);
  if (!uvwValid) return nouvwColor ? nouvwColor->getTexColorBumpGradient(rc) : Vector(0.0f, 0.0f, 0.0f);
  if (compatibilityWith == 1) {
    if (invert) g = -g;
    if (colorMult) {
      // The product rule needs the pattern's colour before its adjustments, which the cache does
      // not hold, so it is evaluated again.
      const AColor c = evalColor(rc, uvwValid);
      const AColor m = colorMult->getTexColor(rc);
      const Vector gm = colorMult->getTexColorBumpGradient(rc);
      // Intensities stand in for the colours in (c * m)' = c' * m + c * m'. With c' = 0.2, m =
      // 0.5, c = 0.4 and m' = 0.1 along one axis, the result is 0.1 + 0.04 = 0.14.
      g = g * intensity(m) + gm * intensity(c);
    }
  } else if (compatibilityWith == 0) {
    if (invert) g = -g;
  }
  return g;
}

void CommonTexture::params(LumoSDK::Params<CommonTexture> p) {
  using C = CommonTexture;
  p.add("compatibility_with", &C::compatibilityWith, 0,
        "This is used to differentiate between textures exported from different applications. The value means : 0 "
        "- 3ds Max (this is also the default), 1 - Maya, ...");
  p.add("alpha_from_intensity", &C::alphaFromIntensity, false,
        "If true, the resulting alpha is the color intensity; otherwise the alpha is taken from the bitmap alpha");
  p.add("invert", &C::invert, false, "If true, the resulting texture color will be inverted");
  p.add("invert_alpha", &C::invertAlpha, true,
        "If true and invert is on, the resulting texture alpha will be inverted too. If false, just the color will "
        "be inverted");
  // The defaults of the multipliers and offsets are neutral, 1 and 0, so an untouched texture
  // keeps its colour and alpha.
  p.add("color_mult", &C::colorMult, AColor(1.0f, 1.0f, 1.0f, 1.0f), "A multiplier for the texture color");
  p.add("color_offset", &C::colorOffset, AColor(0.0f, 0.0f, 0.0f, 0.0f), "An additional offset for the texture color");
  p.add("alpha_mult", &C::alphaMult, 1.0f, "A multiplier for the texture alpha");
  p.add("alpha_offset", &C::alphaOffset, 0.0f, "An additional offset for the texture alpha");
  // The same grey that getTexColor falls back to when this input is null.
  p.add("nouvw_color", &C::nouvwColor, AColor(0.5f, 0.5f, 0.5f, 1.0f),
        "The color when there are no valid uvw coordinates");
  p.output<TextureInterface>("color", "The resulting color");
  p.output("out_transparency", &C::outTransparency, "The resulting transparency");
  p.output("out_alpha", &C::outAlpha, "The resulting alpha");
  p.output("out_intensity", &C::outIntensity, "The resulting intensity");
}

} // namespace LumoTextures
