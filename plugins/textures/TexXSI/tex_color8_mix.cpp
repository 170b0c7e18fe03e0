// The mixer's layer list, its seventeen blends and its bounds.
#include "plugins/textures/TexXSI/tex_color8_mix.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace LumoTextures {

namespace {

// 1e-4 as a single-precision constant, reached inclusively.
constexpr float mixVisible = 9.999999747378752e-05f;

// The weights sum to 1, so a grey of value v has luminance v. Alpha plays no part.
float mixLum(const AColor &c) { return 0.299f * c.color.r + 0.587f * c.color.g + 0.114f * c.color.b; }

// Alpha goes through f like the colour channels, so a blend built on this changes the opacity by
// the same rule. f is a plain function pointer, so a lambda passed here must capture nothing.
AColor perChannel(const AColor &B, const AColor &x, float (*f)(float b, float x)) {
  return AColor(f(B.color.r, x.color.r), f(B.color.g, x.color.g), f(B.color.b, x.color.b), f(B.alpha, x.alpha));
}

AColor channelProduct(const AColor &a, const AColor &b) {
  return AColor(a.color.r * b.color.r, a.color.g * b.color.g, a.color.b * b.color.b, a.alpha * b.alpha);
}

float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Either test is enough: an opaque black layer counts as visible through its alpha, and a bright
// colour of alpha 0 through its luminance. Modes 14 and 16 use this to leave B untouched by an
// empty layer.
bool visible(const AColor &C) { return C.alpha >= mixVisible || mixLum(C) >= mixVisible; }

} // namespace

void TexColor8Mix::params(LumoSDK::Params<TexColor8Mix> p) {
  using T = TexColor8Mix;
  MappedTexture::params(p);
  p.add("base_color", &T::baseColor, "Defines the base (ambient) color to use while mixing");
  LumoSDK::Params<Layer> first = p.in(&T::layer1);
  first.add("color1", &Layer::color,
            "Defines the compositing color. When using a texture, this parameter is used to define the image.");
  first.add("mode1", &Layer::mode, 0,
            "Mix type: 0 (Mix), 1(RGB Intensity), 2(Hide/Reveal), 3(Add), 4(Add Compensate (Blend)), 5(Add Bound), "
            "6(Lighter), 7(Darker), 8(Soft Light), 9(Hard Light), 10(Difference), 11(Hue Offset), 12(Screen)");
  first.add("weight1", &Layer::weight, "Defines the mix layer\u2019s intensity in relation to the base color.");
  first.add("alpha1", &Layer::alpha, false, "Multiply weight by Alpha");
  first.add("inuse1", &Layer::inuse, false, "Computes this color, weight, and mixing mode.");
  // Pointers to members let one loop register layers 2 to 7; index i holds layer i + 2, so i = 0
  // registers color2, mode2 and so on. The order here must follow the numbering.
  Layer T::*const others[] = {&T::layer2, &T::layer3, &T::layer4, &T::layer5, &T::layer6, &T::layer7};
  for (int i = 0; i < layerCount - 1; i++) {
    LumoSDK::Params<Layer> l = p.in(others[i]);
    const std::string n = std::to_string(i + 2);
    l.add(("color" + n).c_str(), &Layer::color);
    l.add(("mode" + n).c_str(), &Layer::mode, 0);
    l.add(("weight" + n).c_str(), &Layer::weight);
    l.add(("alpha" + n).c_str(), &Layer::alpha, false);
    l.add(("inuse" + n).c_str(), &Layer::inuse, false);
  }
}

// i must lie in 0 to layerCount - 1, as nothing checks it. The order of the array is the order of
// compositing.
const TexColor8Mix::Layer &TexColor8Mix::layer(int i) const {
  const Layer *all[] = {&layer1, &layer2, &layer3, &layer4, &layer5, &layer6, &layer7};
  return *all[i];
}

void TexColor8Mix::frameBegin(LumoRenderer *renderer) {
  MappedTexture::frameBegin(renderer);
  // Cleared first so that a second frame does not append to the list of the first. The entries are
  // copies of the layers, packed in order: with layers 1 and 3 in use, active[0] is layer 1 and
  // active[1] is layer 3.
  active.clear();
  for (int i = 0; i < layerCount; i++)
    if (layer(i).inuse) active.push_back(layer(i));
}

AColor TexColor8Mix::blend(int mode, const AColor &B, const AColor &C, const AColor &w) {
  // x is the layer colour already scaled by its weight. Most of the modes see only x; those that
  // also need C or w by themselves decide separately how much of B survives.
  const AColor x = channelProduct(C, w);
  switch (mode) {
  // Equals b + v - b * v, so B is never weighted by w alone: b = 0.5 and v = 0.5 give 0.75.
  case 0: return perChannel(B, x, [](float b, float v) { return b * (1.0f - v) + v; });
  // A linear mix in which the weight, not the colour, decides what remains of B: B = 0.2, C = 0.8
  // and w = 0.5 give 0.1 + 0.4 = 0.5.
  case 1: return channelProduct(B, AColor(1.0f, 1.0f, 1.0f, 1.0f) - w) + x;
  // The sum is left unbounded and may pass 1; mode 3 is the same sum held to 0 to 1.
  case 2: return B + x;
  case 3: return perChannel(B, x, [](float b, float v) { return unit(b + v); });
  case 4: return channelProduct(B, x);
  case 5: return perChannel(B, x, [](float b, float v) { return unit(b * v); });
  // The layer's own luminance scales its weight, so dark layers hardly cover B. For a grey C of
  // 0.5, w = 1 and B = 1, k is 0.5 and the result is 0.25 + 0.5 = 0.75.
  case 6: {
    const AColor k = w * mixLum(C);
    return channelProduct(C, k) + channelProduct(B, AColor(1.0f, 1.0f, 1.0f, 1.0f) - k);
  }
  case 7: return perChannel(B, x, [](float b, float v) { return std::min(b, v); });
  case 8: return perChannel(B, x, [](float b, float v) { return std::max(b, v); });
  case 9: return perChannel(B, x, [](float b, float v) { return std::fabs(v - b); });
  // The layer value v picks the branch here, while mode 11 lets b pick it. With b = 0.8 and v =
  // 0.25 this mode gives 0.4 and mode 11 gives 0.7. Both branches meet at the threshold: v = 0.5
  // returns b.
  case 10:
    return perChannel(B, x,
                      [](float b, float v) { return v < 0.5f ? 2.0f * v * b : 1.0f - 2.0f * (1.0f - v) * (1.0f - b); });
  case 11:
    return perChannel(B, x,
                      [](float b, float v) { return b < 0.5f ? 2.0f * b * v : 1.0f - 2.0f * (1.0f - b) * (1.0f - v); });
  case 12: return perChannel(B, x, [](float b, float v) { return b + v - v * b; });
  case 13:
    return perChannel(B, x, [](float b, float v) { return v < 0.5f ? (b + 0.5f) * v : (-b - 0.5f) * v + (b - 0.5f); });
  // The mix of mode 1 behind a visibility test. Without the test a black, fully transparent layer
  // would still darken B by 1 - w.
  case 14:
    if (!visible(C)) return B;
    return channelProduct(B, AColor(1.0f, 1.0f, 1.0f, 1.0f) - w) + x;
  // Only the colour channels are weighted by the layer's alpha; the alpha channel mixes by w.alpha
  // alone. With w = 1 and C.alpha = 0.5, a white layer over black gives 0.5.
  case 15: {
    const float ca = C.alpha;
    AColor out;
    for (int i = 0; i < 3; i++) out.color[i] = B.color[i] * (1.0f - w.color[i] * ca) + C.color[i] * w.color[i] * ca;
    out.alpha = B.alpha * (1.0f - w.alpha) + C.alpha * w.alpha;
    return out;
  }
  // A plain product would turn B black under an empty layer, so such a layer is passed over.
  case 16:
    if (!visible(C)) return B;
    return channelProduct(channelProduct(C, B), w);
  default: return B;
  }
}

AColor TexColor8Mix::evalColorUVW(const LumoContext &rc, const Vector &) {
  // An unconnected base is opaque black; a layer without its colour, its
  // weight or a blend takes no part.
  AColor R = baseColor ? baseColor->getTexColor(rc) : AColor(0.0f, 0.0f, 0.0f, 1.0f);
  // Each result becomes the B of the next layer, so the order of the list matters.
  for (const Layer &l : active) {
    // Tested before the inputs are evaluated, so a skipped layer costs no texture calls and no
    // null pointer is followed.
    if (!l.color || !l.weight || l.mode < 0 || l.mode > maxMode) continue;
    const AColor C = l.color->getTexColor(rc);
    const AColor W = l.weight->getTexColor(rc);
    // With the alpha flag set, the layer's alpha scales its weight before the blend: a weight of
    // 0.8 and an alpha of 0.5 act as 0.4.
    R = blend(l.mode, R, C, l.alpha ? W * C.alpha : W);
  }
  return R;
}

AColor TexColor8Mix::evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) {
  AColor sum(0.0f, 0.0f, 0.0f, 0.0f);
  // The five evaluations share the same rc and uvw, the footprint being unused; the factor 0.2
  // turns their sum into an average.
  for (int i = 0; i < 5; i++) sum += evalColorUVW(rc, uvw);
  return sum * 0.2f;
}

void TexColor8Mix::colorBoundsUVW(AColor &min, AColor &max) {
  // The range starts at black to white with alpha 1, and layer bounds can only widen it. The list
  // must already be filled by frameBegin; an empty one leaves this range.
  min = AColor(0.0f, 0.0f, 0.0f, 1.0f);
  max = AColor(1.0f, 1.0f, 1.0f, 1.0f);
  for (size_t i = 1; i < active.size(); i++) {
    if (!active[i].color) continue;
    AColor lo, hi;
    active[i].color->getTexColorBounds(lo, hi);
    min = channelMin(min, lo);
    max = channelMax(max, hi);
  }
}

} // namespace LumoTextures
