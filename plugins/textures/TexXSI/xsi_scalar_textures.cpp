// The scalar utilities' values and bounds, and the material-id pick.
#include "plugins/textures/TexXSI/xsi_scalar_textures.h"

#include <algorithm>
#include <cmath>

#include "lumo/shading/shade_data.h"
#include "utils/params/plugin_parameter.h"

namespace LumoTextures {

namespace {

// 1e-6 and 1e-5 as single-precision constants.
constexpr float divideGuard = 9.999999974752427e-07f;
constexpr float rangeGuard = 9.999999747378752e-06f;

// An unconnected input takes the caller's unset value, so each evaluation names its own default,
// such as 0.5 for the remap's input and 0 for an arithmetic operand.
float floatAt(TextureFloatInterface *t, const LumoContext &rc, float unset) { return t ? t->getTexFloat(rc) : unset; }

// The texture's bounds into lo and hi when it is connected; false otherwise.
bool floatBounds(TextureFloatInterface *t, float &lo, float &hi) {
  // lo and hi keep their values here, so a caller either presets them with the range an
  // unconnected input stands for or tests the result before reading them.
  if (!t) return false;
  t->getTexFloatBounds(lo, hi);
  return true;
}

} // namespace

void TexScalarMathBasic::params(LumoSDK::Params<TexScalarMathBasic> p) {
  using T = TexScalarMathBasic;
  p.add("op", &T::op, 0, "Operation: Add(), Subtract(), Multiply(), Divide(), Minimum(), Maximum()");
  p.add("input1", &T::input1, "The first scalar input");
  p.add("input2", &T::input2, "The second scalar input");
  // -1 switches the limit off; any other value clips, negative ones included.
  p.add("max_displacement", &T::maxDisplacement, -1.0f,
        "Specifies the maximum displacement value.  If the displacement value is higher than the Max Displacement "
        "value, displacement will be clipped");
}

// A lambda without captures converts to a plain function pointer, so the switch runs once at
// frameBegin and an evaluation costs one indirect call.
TexScalarMathBasic::Operation TexScalarMathBasic::operation(int op) {
  switch (op) {
  case 0: return [](float a, float b) { return a + b; };
  case 1: return [](float a, float b) { return a - b; };
  case 2: return [](float a, float b) { return a * b; };
  // A divisor closer to zero than the guard gives 0 instead of an infinity or a NaN: 3 / 0.0000005
  // gives 0, while 3 / 0.5 gives 6.
  case 3: return [](float a, float b) { return std::fabs(b) < divideGuard ? 0.0f : a / b; };
  case 4: return [](float a, float b) { return std::min(a, b); };
  case 5: return [](float a, float b) { return std::max(a, b); };
  default: return nullptr;
  }
}

void TexScalarMathBasic::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // An op without an operation gives 0, also after a frame with a valid one.
  chosen = operation(op);
}

// An unconnected operand counts as 0 and still takes part: with only input1 connected at 0.7, the
// sum is 0.7 and the product is 0. The limit applies to the result, not to the operands.
float TexScalarMathBasic::getTexFloat(const LumoContext &rc) {
  const float a = floatAt(input1, rc, 0.0f);
  const float b = floatAt(input2, rc, 0.0f);
  return limited(chosen ? chosen(a, b) : 0.0f);
}

void TexScalarMathBasic::getTexFloatBounds(float &min, float &max) {
  min = max = 0.0f;
  if (!chosen) return;
  // An unconnected input keeps the point range [0, 0], matching the 0 that evaluation takes for
  // it.
  float alo = 0.0f, ahi = 0.0f, blo = 0.0f, bhi = 0.0f;
  floatBounds(input1, alo, ahi);
  floatBounds(input2, blo, bhi);
  // Sums, differences, products, minima and maxima reach their extremes at the corners of the two
  // ranges. Subtracting [0, 2] from [0, 1] gives the corners 0, -2, 1 and -1, hence [-2, 1].
  const float corners[] = {chosen(alo, blo), chosen(alo, bhi), chosen(ahi, blo), chosen(ahi, bhi)};
  min = *std::min_element(corners, corners + 4);
  max = *std::max_element(corners, corners + 4);
  // Both ends are capped, because a range wholly above the limit collapses onto it: [2, 5] under a
  // limit of 1 becomes [1, 1].
  if (maxDisplacement != -1.0f) {
    min = std::min(min, maxDisplacement);
    max = std::min(max, maxDisplacement);
  }
}

void TexInterpLinear::params(LumoSDK::Params<TexInterpLinear> p) {
  using T = TexInterpLinear;
  p.add("input", &T::input, "scalar value to be remapped");
  p.add("oldrange_min", &T::oldMin, "start of the current range of values");
  p.add("oldrange_max", &T::oldMax, "end of the current range of values");
  p.add("newrange_min", &T::newMin, "start of the new range of values");
  p.add("newrange_max", &T::newMax, "end of the new range of values");
}

float TexInterpLinear::getTexFloat(const LumoContext &rc) {
  const float v = floatAt(input, rc, 0.5f), omin = floatAt(oldMin, rc, 0.0f), omax = floatAt(oldMax, rc, 1.0f);
  const float nmin = floatAt(newMin, rc, 0.2f), nmax = floatAt(newMax, rc, 0.8f);
  // An old range with practically no width has no slope to remap by, so the result is 0 and the
  // division below never sees a divisor near zero.
  if (std::fabs(omax - omin) < rangeGuard) return 0.0f;
  // Nothing is clamped, so a value outside the old range extrapolates. With the defaults, 0.5
  // gives 0.2 + 0.6 * 0.5 = 0.5, and 2 gives 0.2 + 0.6 * 2 = 1.4.
  return nmin + ((nmax - nmin) * (v - omin)) / (omax - omin);
}

void TexInterpLinear::getTexFloatBounds(float &min, float &max) {
  min = 0.0f;
  max = 1.0f;
  floatBounds(input, min, max);
  for (TextureFloatInterface *range : {oldMin, oldMax, newMin, newMax}) {
    float lo, hi;
    // lo and hi are set only when the entry is connected, so the skip must come before they are
    // read.
    if (!floatBounds(range, lo, hi)) continue;
    min = std::min(min, lo);
    max = std::max(max, hi);
  }
}

void TexDisplacacementRestrict::params(LumoSDK::Params<TexDisplacacementRestrict> p) {
  using T = TexDisplacacementRestrict;
  p.add("input_tex", &T::inputTex, "Input Float Texture");
  p.add("max_displacement", &T::maxDisplacement, -1.0f,
        "Specifies the maximum displacement value.  If an input value is higher than the Max Displacement value, it "
        "will be clipped");
}

float TexDisplacacementRestrict::getTexFloat(const LumoContext &rc) {
  const float r = floatAt(inputTex, rc, 0.0f);
  // The same rule as the arithmetic texture's limit: 0.8 under a limit of 0.5 gives 0.5, and with
  // -1 it stays 0.8.
  return maxDisplacement != -1.0f && r > maxDisplacement ? maxDisplacement : r;
}

void TexDisplacacementRestrict::getTexFloatBounds(float &min, float &max) {
  min = 0.0f;
  max = 2.0f;
  floatBounds(inputTex, min, max);
  if (maxDisplacement != -1.0f) {
    min = std::min(min, maxDisplacement);
    max = std::min(max, maxDisplacement);
  }
}

void TexColor2Scalar::params(LumoSDK::Params<TexColor2Scalar> p) {
  using T = TexColor2Scalar;
  p.add("clr_txt", &T::color, "Color texture, which intensity will be used");
  p.add("mult", &T::mult, "intensity multiplier");
  p.add("use_alpha", &T::useAlpha, 0, "add alpha in the average calculation");
}

float TexColor2Scalar::getTexFloat(const LumoContext &rc) {
  // Without a colour the result is 0 whatever the multiplier, which is then not evaluated.
  if (!color) return 0.0f;
  const AColor c = color->getTexColor(rc);
  const float m = floatAt(mult, rc, 1.0f);
  // Alpha joins as a fourth equal channel. Colour (0.3, 0.6, 0.9) with alpha 1 and no multiplier
  // gives 2.8 / 4 = 0.7 here and 1.8 / 3 = 0.6 below.
  if (useAlpha) return (c.color.r + c.color.g + c.color.b + c.alpha) * m * 0.25f;
  return (c.color.r + c.color.g + c.color.b) * m / 3.0f;
}

void TexColor2Scalar::getTexFloatBounds(float &min, float &max) {
  min = -1.0f;
  max = 1.0f;
}

void TexXSIMulti::params(LumoSDK::Params<TexXSIMulti> p) {
  using T = TexXSIMulti;
  p.add("textures", &T::textures, LUtils::EXT_TEXTURE_FLOAT, "A list of float textures");
  p.add("ids_list", &T::idsList, LumoSDK::emptyList(LUtils::paramtype_int), "A list of material IDs");
}

// Builds two parallel arrays in which position j pairs a texture with its id. An unusable entry
// keeps its slot as null, since dropping it would shift the later textures against their ids.
void TexXSIMulti::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  const double t = frameTime(renderer);
  const int n = std::max(textures.count(), 0);
  inputs.assign(size_t(n), nullptr);
  ids.assign(size_t(n), -1);
  for (int j = 0; j < n; j++) {
    PluginBase *entry = textures.get(j);
    // The answer is used only when it identifies itself as a float texture, because the
    // static_cast below checks nothing at run time.
    LUtils::PluginInterface *i = entry ? entry->newInterface(LUtils::EXT_TEXTURE_FLOAT) : nullptr;
    inputs[size_t(j)] = i && i->getInterfaceID() == LUtils::EXT_TEXTURE_FLOAT ? static_cast<TextureFloatInterface *>(i)
                                                                               : nullptr;
  }
  LUtils::LumoPluginParameter *list = idsList.get();
  // Ids beyond the texture count are ignored and a short list leaves the rest at -1: three
  // textures with the ids 4 and 7 give {4, 7, -1}.
  const int listed = list ? std::min(n, std::max(list->getCount(t), 0)) : 0;
  for (int j = 0; j < listed; j++) ids[size_t(j)] = list->getInt(j, t);
  // all_of is true for an empty range, so a frame without textures is disabled as well.
  disabled = std::all_of(ids.begin(), ids.end(), [](int id) { return id == -1; });
}

void TexXSIMulti::frameEnd(LumoRenderer *renderer) {
  LumoPluginInterface::frameEnd(renderer);
  inputs.clear();
  ids.clear();
  // Evaluations then return 0 without looking for an entry until the next frameBegin fills the
  // arrays again.
  disabled = true;
}

int TexXSIMulti::selected(const LumoContext &rc) const {
  auto *data = static_cast<PluginBase *>(rc.hitSurfaceData);
  LUtils::PluginInterface *i = data ? data->newInterface(LUtils::EXT_SURFACE_INFO) : nullptr;
  const int id = i && i->getInterfaceID() == LUtils::EXT_SURFACE_INFO
                     ? static_cast<LumoSDK::SurfaceInfoInterface *>(i)->getSurfaceMtlID(rc)
                     : -1;
  // The first match wins, so with the ids {4, 7, 4} a hit of id 4 picks entry 0 and entry 2 is
  // never reached.
  for (size_t j = 0; j < ids.size(); j++)
    if (ids[j] == id) return int(j);
  return -1;
}

float TexXSIMulti::getTexFloat(const LumoContext &rc) {
  if (disabled) return 0.0f;
  const int j = selected(rc);
  // An entry that is no float texture counts as 0.
  return j >= 0 && inputs[size_t(j)] ? inputs[size_t(j)]->getTexFloat(rc) : 0.0f;
}

// The gradient comes from the same entry as the value, so the bump follows the texture that is
// picked at the hit.
Vector TexXSIMulti::getTexFloatBumpGradient(const LumoContext &rc) {
  if (disabled) return Vector(0.0f, 0.0f, 0.0f);
  const int j = selected(rc);
  return j >= 0 && inputs[size_t(j)] ? inputs[size_t(j)]->getTexFloatBumpGradient(rc) : Vector(0.0f, 0.0f, 0.0f);
}

void TexXSIMulti::getTexFloatBounds(float &min, float &max) {
  min = max = 0.0f;
  // The first connected entry replaces the preset zeros instead of being joined with them; when
  // none is connected the range stays [0, 0].
  bool first = true;
  for (TextureFloatInterface *t : inputs) {
    float lo, hi;
    if (!floatBounds(t, lo, hi)) continue;
    min = first ? lo : std::min(min, lo);
    max = first ? hi : std::max(max, hi);
    first = false;
  }
}

} // namespace LumoTextures
