// The layer arrays of a frame, the masks, the fifteen blends and the
// two-pass bounds.
#include "plugins/textures/TexXSI/tex_xsi_layered.h"

#include <algorithm>
#include <cmath>

#include "plugins/textures/base/color_intervals.h"
#include "utils/params/plugin_parameter.h"

namespace LumoTextures {

namespace {

// Composites a stack of textures into one colour. frameBegin resolves the parameter lists into the
// layer array; evalColor then starts from the first layer's colour and takes the others in order,
// masking each with applyMask and blending it into the running result. evalColorBounds sends the
// ends of the inputs' ranges through the same two functions. The order of the layers matters
// twice, as a blend works on the result before it and a mask value can carry over from an earlier
// layer.
template <class I> I *layerInterface(LUtils::PluginBase *obj, uint64_t id) {
  return obj ? static_cast<I *>(obj->newInterface(id)) : nullptr;
}

// The elements of a list parameter at time t; none when it is absent.
int listCount(LUtils::LumoPluginParameter *p, double t) { return p ? std::max(p->getCount(t), 0) : 0; }

// One channel of a blend on premultiplied values: l and r the layer's and
// the result's, la and ra their alpha channels (each alpha squared).
float layerChannel(int mode, float l, float r, float la, float ra, float x) {
  auto mix = [&](float y) { return y * x + r * (1.0f - x); };
  switch (mode) {
  case 0: return l * x + r * (1.0f - la * x);
  case 1: return l * ra * x + r * (1.0f - x);
  case 2: return l * x * (1.0f - ra) + r * (1.0f - x);
  case 3: return l * x + r;
  case 4: return std::min(1.0f, l * x + r);
  case 5: return l * x * r + r * (1.0f - x);
  case 6: return std::min(1.0f, l * x * r + r * (1.0f - x));
  case 7: return std::fabs(l * x - r);
  case 8: return mix(std::min(r, l));
  case 9: return mix(std::max(r, l));
  // The two halves meet at l = 0.5, where both give r; the next mode's halves meet there at r / 2
  // + 0.25.
  case 10: return mix(l < 0.5f ? 2.0f * l * r : 1.0f - 2.0f * (1.0f - l) * (1.0f - r));
  case 11: return mix(l < 0.5f ? 2.0f * l * (r / 2.0f + 0.25f) : 1.0f - 2.0f * (1.0f - l) * (0.75f - r / 2.0f));
  case 12: return l * x + r - r * l * x;
  case 13: return (r < 0.5f ? 2.0f * r * l * x : 1.0f - 2.0f * (1.0f - r) * (1.0f - l * x)) + r * (1.0f - x);
  // Algebraically the same as mode 12; only the rounding can differ.
  case 14: return l * x + r * (1.0f - l * x);
  default: return r;
  }
}

// The carried mask values of one masking sequence.
struct MaskCarry {
  float fromTexture = 0.0f;
  // Shared by the layers masked without a texture: one without bit 2 starts from what the last of
  // them left, or from 0 if it is the first.
  float fromThreshold = 0.0f;
};

} // namespace

void TexXSILayered::params(LumoSDK::Params<TexXSILayered> p) {
  using T = TexXSILayered;
  CommonTexture::params(p);
  p.add("textures", &T::textures, LUtils::EXT_TEXTURE);
  p.add("mask_textures", &T::maskTextures, LUtils::EXT_TEXTURE_FLOAT);
  p.add("mask_modes", &T::maskModes, LumoSDK::emptyList(LUtils::paramtype_int),
        "Combination of following 0:NoMask, 1:InvertMask, 2:MaskConnectionPoint,\t\t\t\t\t\t\t\t\t\t  "
        "4:InputAlphaMask, 8:IntensityMask, 16:ThresholdMask");
  p.add("blend_modes", &T::blendModes, LumoSDK::emptyList(LUtils::paramtype_int),
        "0:Over, 1:In, 2:Out, 3:Plus, 4:BoundedPlus, 5:Hide-Reveal(Multiply),\t\t\t\t\t\t\t\t\t\t  6:Hide-Reveal "
        "Bonded, 7:Difference, 8:Darken, 9:Lighten, 10:Hard Light,\t\t\t\t\t\t\t\t\t\t  11:Soft Light, 12:Screen, "
        "13:Overlay, 14:Blend");
  p.add("alpha", &T::alpha);
  p.add("weights", &T::weights, LumoSDK::emptyList(LUtils::paramtype_float), "Weight list");
  p.add("maskthresholds", &T::maskThresholds, LumoSDK::emptyList(LUtils::paramtype_float), "Layer threshold list");
}

void TexXSILayered::frameBegin(LumoRenderer *renderer) {
  CommonTexture::frameBegin(renderer);
  const double t = frameTime(renderer);
  freeLayers();
  const int n = std::max(textures.count(), 0);
  layers.resize(size_t(n));
  const int masks = std::min(n, std::max(maskTextures.count(), 0));
  for (int j = 0; j < n; j++)
    layers[size_t(j)].texture = layerInterface<TextureInterface>(textures.get(j), LUtils::EXT_TEXTURE);
  for (int j = 0; j < masks; j++)
    layers[size_t(j)].mask = layerInterface<TextureFloatInterface>(maskTextures.get(j), LUtils::EXT_TEXTURE_FLOAT);
  // Entry j belongs to texture j, but entry 0 has no effect, since layer 0 is only the base and is
  // neither masked nor blended.
  LUtils::LumoPluginParameter *blend = blendModes.get(), *mask = maskModes.get(), *weight = weights.get(),
                              *threshold = maskThresholds.get();
  for (int j = 0, c = std::min(n, listCount(blend, t)); j < c; j++) layers[size_t(j)].blendMode = blend->getInt(j, t);
  for (int j = 0, c = std::min(n, listCount(mask, t)); j < c; j++) layers[size_t(j)].maskMode = mask->getInt(j, t);
  for (int j = 0, c = std::min(n, listCount(weight, t)); j < c; j++) layers[size_t(j)].weight = weight->getFloat(j, t);
  for (int j = 0, c = std::min(n, listCount(threshold, t)); j < c; j++)
    layers[size_t(j)].threshold = threshold->getFloat(j, t);
}

void TexXSILayered::freeLayers() { std::vector<Layer>().swap(layers); }

void TexXSILayered::frameEnd(LumoRenderer *renderer) {
  CommonTexture::frameEnd(renderer);
  freeLayers();
}

bool TexXSILayered::blend(int mode, AColor &R, const AColor &L, float x) {
  if (mode < 0 || mode > maxBlendMode) return false;
  const float la = L.alpha * L.alpha, ra = R.alpha * R.alpha;
  AColor out;
  // A layer colour of 0.8 at alpha 0.5 enters as 0.4 with la = 0.25; over a result of 0.6 at alpha
  // 1, mode 0 with x = 1 gives 0.4 + 0.6 * 0.75 = 0.85.
  for (int c = 0; c < 3; c++) out.color[c] = layerChannel(mode, L.color[c] * L.alpha, R.color[c] * R.alpha, la, ra, x);
  out.alpha = layerChannel(mode, la, ra, la, ra, x);
  R = out;
  return true;
}

void TexXSILayered::applyMask(AColor &L, int f, float v, bool start, float &m) {
  if (start) m = v;
  const float shown = intensity(L) * L.alpha;
  // The first set bit among 4, 8 and 16 decides, so 4 and 16 together act as 4. Bit 16 uses v as
  // the level to reach, even when v comes from a mask texture; with none of the three m keeps its
  // started or carried value.
  if (f & 4) m = L.alpha;
  else if (f & 8) m = shown;
  else if (f & 16) m = shown >= v ? 1.0f : 0.0f;
  // Written back into m, so a carried mask is inverted again by the next such layer: from 0 the
  // first gets 1 and the second 0.
  if (f & 1) m = 1.0f - m;
  L = L * m;
}

AColor TexXSILayered::evalColor(const LumoContext &rc, bool &) {
  AColor R(0.0f, 0.0f, 0.0f, 1.0f);
  if (!layers.empty() && layers[0].texture) R = layers[0].texture->getTexColor(rc);
  MaskCarry carry;
  for (size_t i = 1; i < layers.size(); i++) {
    const Layer &layer = layers[i];
    if (!layer.texture) continue;
    AColor L = layer.texture->getTexColor(rc);
    const int f = layer.maskMode;
    if (layer.mask && (f & 2)) applyMask(L, f, layer.mask->getTexFloat(rc), true, carry.fromTexture);
    else if (f != 0) applyMask(L, f, layer.threshold, (f & 2) != 0, carry.fromThreshold);
    // A layer whose mode has no blend is left out.
    blend(layer.blendMode, R, L, layer.weight);
  }
  if (alpha) {
    const float a = alpha->getTexFloat(rc);
    R.color *= a;
    R.alpha = a * R.alpha;
  }
  return R;
}

void TexXSILayered::evalColorBounds(AColor &min, AColor &max) {
  min = max = AColor(0.0f, 0.0f, 0.0f, 0.0f);
  if (layers.empty()) return;
  AColor lo = min, hi = max;
  if (layers[0].texture) layers[0].texture->getTexColorBounds(lo, hi);
  // Pass 1 and pass 2, lower and upper layer bound: four masking sequences.
  MaskCarry carry[4];
  for (size_t i = 1; i < layers.size(); i++) {
    const Layer &layer = layers[i];
    if (!layer.texture || layer.blendMode < 0 || layer.blendMode > maxBlendMode) continue;
    AColor Llo, Lhi;
    layer.texture->getTexColorBounds(Llo, Lhi);
    const int f = layer.maskMode;
    const bool fromTexture = layer.mask && (f & 2);
    float vlo = layer.threshold, vhi = layer.threshold;
    if (fromTexture) layer.mask->getTexFloatBounds(vlo, vhi);
    auto masked = [&](AColor L, float v, MaskCarry &c) {
      if (fromTexture) applyMask(L, f, v, true, c.fromTexture);
      else if (f != 0) applyMask(L, f, v, (f & 2) != 0, c.fromThreshold);
      return L;
    };
    // hull overwrites lo and hi while it still has pairs to blend, and the second pass must start
    // from the same result as the first, so both read these copies.
    const AColor Plo = lo, Phi = hi;
    auto hull = [&](const AColor &a, const AColor &b, AColor &outLo, AColor &outHi, bool widen) {
      const std::pair<const AColor *, const AColor *> pairs[] = {{&Plo, &a}, {&Phi, &b}, {&Plo, &b}, {&Phi, &a}};
      // All four corners are needed since a blend can swap the ends: in mode 7 with l = x = 1, r =
      // 0 gives 1 and r = 1 gives 0.
      for (int k = 0; k < 4; k++) {
        AColor r = *pairs[k].first;
        blend(layer.blendMode, r, *pairs[k].second, layer.weight);
        // The first pair replaces the old bounds unless they are to be widened, so a layer can
        // also narrow the range.
        outLo = (k == 0 && !widen) ? r : channelMin(outLo, r);
        outHi = (k == 0 && !widen) ? r : channelMax(outHi, r);
      }
    };
    // Each of the four maskings has its own carry, so the unspecified evaluation order of the
    // arguments has no effect.
    hull(masked(Llo, vlo, carry[0]), masked(Lhi, vlo, carry[1]), lo, hi, false);
    if (f != 0) hull(masked(Llo, vhi, carry[2]), masked(Lhi, vhi, carry[3]), lo, hi, true);
  }
  min = lo;
  max = hi;
}

} // namespace LumoTextures
