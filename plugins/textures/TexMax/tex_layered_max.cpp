// The layer tables of a frame, the compositing rules by number and the
// bounds rules that follow them.
#include "plugins/textures/TexMax/tex_layered_max.h"

#include <algorithm>
#include <cmath>

#include "lumo/renderer.h"
#include "plugins/textures/base/color_intervals.h"

namespace LumoTextures {

namespace {

// Stacks texture layers from first to last into one colour, each weighted by its mask and opacity
// and combined by a numbered rule. frameBegin resolves the parameter lists into four tables that
// share the layer index, evalColor and evalColorBounds read them, and frameEnd releases them, so
// evaluation belongs between the two. evalColor passes each layer through composite, which handles
// rule 0 itself and leaves the others to layerRule. The bounds follow the same walk with
// compositeBounds in place of composite.
TextureInterface *layerTexture(LUtils::PluginBase *obj) {
  LUtils::PluginInterface *i = obj ? obj->newInterface(LUtils::EXT_TEXTURE) : nullptr;
  return static_cast<TextureInterface *>(i);
}

// An entry without a texture stays in the table as null. Dropping it would shift later layers
// against their masks, modes and opacities.
std::vector<TextureInterface *> resolveLayers(const LUtils::LumoPluginList &list) {
  std::vector<TextureInterface *> table(size_t(std::max(list.count(), 0)), nullptr);
  for (int i = 0; i < int(table.size()); i++) table[size_t(i)] = layerTexture(list.get(i));
  return table;
}

// The count of a list parameter at time t; 0 when it is absent.
int layerListCount(LUtils::LumoPluginParameter *p, double t) { return p ? std::max(p->getCount(t), 0) : 0; }

// Combines one channel: a is the accumulated value, c the layer's, ca the layer's alpha and m its
// weight. A number without a case returns a, so the layer leaves no trace in the colour.
float layerRule(float a, float c, float ca, float m, int rule) {
  switch (rule) {
  // With ca and m both 1 this is the plain average of the two; with m = 0 it is a.
  case 1: return 0.5f * (c * m + a * (2.0f - ca * m));
  case 2: return a + c * m;
  case 3: return a - c * m;
  // The minimum is mixed in by m, so a weight of 0 keeps a; rule 8 does the same with the maximum.
  case 4: return a * (1.0f - m) + std::min(c * m, a) * m;
  case 5: return a * (1.0f - m) + c * a * m;
  // A zero accumulated value is returned as it is, which avoids dividing by it.
  case 6: return a == 0.0f ? a : 1.0f - (1.0f - c) / a;
  case 8: return a * (1.0f - m) + std::max(c * m, a) * m;
  case 9: return 1.0f - (1.0f - c) * (1.0f - a);
  // The test on c keeps the divisor away from 0, and the quotient is capped at 1: a = 0.3 with c =
  // 0.5 gives 0.6, a = 0.8 gives 1.
  case 10: return c > 0.999998987f ? 1.0f : std::min(1.0f, a / (1.0f - c));
  // Both branches give c at a = 0.5, so the switch leaves no step.
  case 14: return a <= 0.5f ? 2.0f * a * c : c + (2.0f * a - 1.0f) - (2.0f * a - 1.0f) * c;
  case 15: {
    if (c <= 0.5f) return a - (1.0f - 2.0f * c) * a * (1.0f - a);
    // The polynomial and the square root both give 0.5 at a = 0.25, and at c = 0.5 both halves of
    // the rule give a.
    const float D = a <= 0.25f ? ((16.0f * a - 12.0f) * a + 4.0f) * a : std::sqrt(a);
    return a + (2.0f * c - 1.0f) * (D - a);
  }
  case 16: return c <= 0.5f ? a * 2.0f * c : a + (2.0f * c - 1.0f) - a * (2.0f * c - 1.0f);
  case 19: return c - a;
  case 20: return a + c - 2.0f * a * c;
  case 22: return a + c * a * m;
  default: return a;
  }
}

// The hull of f(l, a, la) over l and la from the layer's two bounds (l's
// colour channel i with la its own bound's alpha combined both ways) and a
// from the running bounds' channel i.
template <class F>
void layerColorHull(const AColor &lo, const AColor &hi, const AColor &lmin, const AColor &lmax, int i, F f,
                    float &outLo, float &outHi) {
  // Starts inverted so that the first value sets both ends.
  outLo = 1e18f;
  outHi = -1e18f;
  for (const AColor *l : {&lmin, &lmax})
    for (float a : {lo.color[i], hi.color[i]})
      for (float la : {lmin.alpha, lmax.alpha}) {
        const float v = f(l->color[i], a, la);
        outLo = std::min(outLo, v);
        outHi = std::max(outHi, v);
      }
}

} // namespace

void TexLayeredMax::params(LumoSDK::Params<TexLayeredMax> p) {
  using T = TexLayeredMax;
  CommonTexture::params(p);
  p.add("textures", &T::textures, LUtils::EXT_TEXTURE);
  p.add("masks", &T::masks, LUtils::EXT_TEXTURE);
  p.add("blend_modes", &T::blendModes, LumoSDK::emptyList(LUtils::paramtype_int),
        "0:None, 1:Over, 2:In, 3:Out, 4:Add, 5:Subtract, 6:Multiply, 7:Difference, 8:Lighten, 9:Darken, 10:Saturate, "
        "11:Desaturate, 12:Illuminate");
  p.add("opacities", &T::opacities, LumoSDK::emptyList(LUtils::paramtype_float), "The opacity of each texture");
  p.add("alpha", &T::alpha);
}

void TexLayeredMax::frameBegin(LumoRenderer *renderer) {
  CommonTexture::frameBegin(renderer);
  const double t = frameTime(renderer);
  layerTable = resolveLayers(textures);
  maskTable = resolveLayers(masks);
  const int layers = int(layerTable.size());
  LUtils::LumoPluginParameter *modes = blendModes.get(), *ops = opacities.get();
  const int modeCount = layerListCount(modes, t), opCount = layerListCount(ops, t);
  // Sized for the longer of the two lists: the loop below writes every listed mode, and evalColor
  // indexes by layer without a check. Layers past the list get mode 1, and below, opacity 1.
  modeTable.assign(size_t(std::max(modeCount, layers)), 1);
  // A count above 0 implies a parameter, since layerListCount gives 0 for a null one.
  for (int i = 0; i < modeCount; i++) modeTable[size_t(i)] = modes->getInt(i, t);
  opacityTable.assign(size_t(std::max(opCount, layers)), 1.0f);
  for (int i = 0; i < opCount; i++) opacityTable[size_t(i)] = ops->getFloat(i, t);
}

void TexLayeredMax::freeTables() {
  // Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
  std::vector<TextureInterface *>().swap(layerTable);
  std::vector<TextureInterface *>().swap(maskTable);
  std::vector<int>().swap(modeTable);
  std::vector<float>().swap(opacityTable);
}

void TexLayeredMax::frameEnd(LumoRenderer *renderer) {
  CommonTexture::frameEnd(renderer);
  freeTables();
}

void TexLayeredMax::composite(AColor &acc, const AColor &c, float m, int rule) {
  const float ca = c.alpha;
  if (rule == 0) {
    // The layer's colour is weighted by m alone, not by its alpha, as for a colour already
    // multiplied by it. Accumulated 0.4 under a layer of 0.5 with alpha 1 and m = 0.5 gives 0.4 *
    // 0.5 + 0.25 = 0.45.
    for (int i = 0; i < 3; i++) acc.color[i] = acc.color[i] * (1.0f - ca * m) + c.color[i] * m;
    acc.alpha = 1.0f - (1.0f - acc.alpha) * (1.0f - ca * m);
    return;
  }
  if (rule == 6 && std::fabs(intensity(acc)) < 0.000001f && std::fabs(acc.alpha) < 0.000001f) return;
  // Only colour changes here; rules other than 0 keep the accumulated alpha.
  for (int i = 0; i < 3; i++) acc.color[i] = layerRule(acc.color[i], c.color[i], ca, m, rule);
}

AColor TexLayeredMax::evalColor(const LumoContext &rc, bool &) {
  AColor acc(0.0f, 0.0f, 0.0f, 0.0f);
  bool composited = false;
  for (int i = 0; i < int(layerTable.size()); i++) {
    TextureInterface *layer = layerTable[size_t(i)];
    if (!layer) continue;
    const AColor c = layer->getTexColor(rc);
    float m = 1.0f;
    // The mask list may be shorter than the layer list; a layer without a mask has full weight
    // before opacity.
    TextureInterface *mask = i < int(maskTable.size()) ? maskTable[size_t(i)] : nullptr;
    if (mask) m = intensity(mask->getTexColor(rc));
    m *= opacityTable[size_t(i)];
    // The first layer present goes through rule 0 whatever its listed mode, as there is nothing
    // beneath it yet. Null entries before it do not count as that first layer.
    composite(acc, c, m, composited ? modeTable[size_t(i)] : 0);
    composited = true;
  }
  // Subtracting rules can drive a channel below 0, so the floor is applied once at the end; values
  // above 1 are kept.
  AColor result(std::max(acc.color.r, 0.0f), std::max(acc.color.g, 0.0f), std::max(acc.color.b, 0.0f), acc.alpha);
  if (alpha) {
    const float k = alpha->getTexFloat(rc);
    result.color *= k;
    // Equals the alpha times k: k = 0.5 and alpha 0.8 give 0.5 - 0.2 * 0.5 = 0.4.
    result.alpha = k - (1.0f - result.alpha) * k;
  }
  return result;
}

void TexLayeredMax::compositeBounds(AColor &lo, AColor &hi, const AColor &lmin, const AColor &lmax, int rule) {
  const AColor runLo = lo, runHi = hi;
  // The candidates start as the running bounds, so a rule that computes no alpha hull leaves alpha
  // as it was.
  AColor cLo = runLo, cHi = runHi;
  // The rules passed in are linear in each argument taken alone, so their extremes lie at the
  // corners of the ranges and trying the end values is enough. A rule that bends between the ends
  // would need more than this.
  auto colorHull = [&](auto f) {
    for (int i = 0; i < 3; i++) layerColorHull(runLo, runHi, lmin, lmax, i, f, cLo.color[i], cHi.color[i]);
  };
  auto alphaHull = [&](auto f) {
    cLo.alpha = 1e18f;
    cHi.alpha = -1e18f;
    for (float A : {runLo.alpha, runHi.alpha})
      for (float la : {lmin.alpha, lmax.alpha}) {
        cLo.alpha = std::min(cLo.alpha, f(A, la));
        cHi.alpha = std::max(cHi.alpha, f(A, la));
      }
  };
  switch (rule) {
  case 0:
    lo = lmin;
    hi = lmax;
    return;
  case 1:
    colorHull([](float l, float a, float la) { return l + a * (1.0f - la); });
    alphaHull([](float A, float la) { return 1.0f - (1.0f - A) * (1.0f - la); });
    break;
  case 2:
  case 3: {
    const bool out = rule == 3;
    colorHull([out](float, float a, float la) { return a * (out ? 1.0f - la : la); });
    alphaHull([out](float A, float la) { return A * (out ? 1.0f - la : la); });
    break;
  }
  case 4:
  case 5: {
    const float sign = rule == 4 ? 1.0f : -1.0f;
    colorHull([sign](float l, float a, float la) { return a + sign * l * la; });
    break;
  }
  default:
    cLo = lmin;
    cHi = lmax;
    break;
  }
  // The running bounds stay in the union, so a later layer can only widen the range; rule 0
  // returned earlier and replaces it.
  lo = channelMin(runLo, cLo);
  hi = channelMax(runHi, cHi);
}

void TexLayeredMax::evalColorBounds(AColor &min, AColor &max) {
  bool first = true;
  // With no layer present both bounds stay at transparent black, which is what evalColor
  // accumulates then.
  min = max = AColor(0.0f, 0.0f, 0.0f, 0.0f);
  for (int i = 0; i < int(layerTable.size()); i++) {
    TextureInterface *layer = layerTable[size_t(i)];
    if (!layer) continue;
    AColor lmin, lmax;
    layer->getTexColorBounds(lmin, lmax);
    compositeBounds(min, max, lmin, lmax, first ? 0 : modeTable[size_t(i)]);
    first = false;
  }
}

} // namespace LumoTextures
