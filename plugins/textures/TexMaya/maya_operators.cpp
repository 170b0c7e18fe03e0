// The comparison, pass-through, list arithmetic, gamma and multiply-divide
// operators and the ranges they report.
#include "plugins/textures/TexMaya/maya_operators.h"

#include <algorithm>
#include <cmath>

#include "plugins/textures/TexMaya/maya_inputs.h"

namespace LumoTextures {

namespace {

// Replaces an unset input of the gamma and multiply-divide outputs, in the colour and in the
// bounds alike, so both start from the same value. As a gamma, second factor, divisor or exponent,
// 1 leaves the other input's colour as it is.
const AColor operatorWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Gives the smallest and largest of four corner values. A function that is monotonic in each of
// two ranged arguments has its extremes at the corners: for a product over [-1, 2] and [3, 4] the
// corners are -3, -4, 6 and 8, so the range is [-4, 8].
void cornerHull(float a, float b, float c, float d, float &lo, float &hi) {
  lo = std::min(std::min(a, b), std::min(c, d));
  hi = std::max(std::max(a, b), std::max(c, d));
}

} // namespace

// The tolerance favours equality: for a = 0.5 and b = 0.5000005 the codes 0, 3 and 5 hold while 1,
// 2 and 4 do not. It is absolute, so it fades as terms grow: near 100 neighbouring floats are
// about 7.6e-6 apart, and only identical terms count as equal. A NaN term makes every code fail,
// even "not equal".
bool mayaCondition(int operation, float a, float b) {
  const float e = conditionEpsilon;
  switch (operation) {
  case 0: return std::fabs(a - b) < e;
  case 1: return std::fabs(a - b) > e;
  case 2: return a - e > b;
  case 3: return a + e >= b;
  case 4: return b > a + e;
  case 5: return b >= a - e;
  default: return false;
  }
}

// TexCondition2.

void TexCondition2::params(LumoSDK::Params<TexCondition2> p) {
  using T = TexCondition2;
  p.add("operation", &T::operation, 0,
        "0 : Equal; 1 : Not equal; 2 : Greater than; 3 : Greater or equal; 4 : Less than; 5 : Less or equal");
  p.add("first_term", &T::firstTerm, 0.0f);
  p.add("second_term", &T::secondTerm, 0.0f);
  p.add("color_if_true", &T::colorIfTrue, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  p.add("color_if_false", &T::colorIfFalse, AColor(1.0f, 1.0f, 1.0f, 1.0f));
}

AColor TexCondition2::getTexColor(const LumoContext &rc) {
  const float a = firstTerm ? firstTerm->getTexFloat(rc) : 0.0f;
  const float b = secondTerm ? secondTerm->getTexFloat(rc) : 0.0f;
  // Only the chosen colour texture is evaluated; the other one costs nothing at this point.
  if (mayaCondition(operation, a, b)) return colorIfTrue ? colorIfTrue->getTexColor(rc) : trueColor;
  return colorIfFalse ? colorIfFalse->getTexColor(rc) : falseColor;
}

void TexCondition2::getTexColorBounds(AColor &min, AColor &max) {
  AColor tlo = trueColor, thi = trueColor, flo = falseColor, fhi = falseColor;
  if (colorIfTrue) colorIfTrue->getTexColorBounds(tlo, thi);
  if (colorIfFalse) colorIfFalse->getTexColorBounds(flo, fhi);
  // The terms are not examined, so either colour may be picked and the range has to span both,
  // channel by channel.
  min = channelMin(tlo, flo);
  max = channelMax(thi, fhi);
}

// FloatToTex.

void FloatToTex::params(LumoSDK::Params<FloatToTex> p) { p.add("input", &FloatToTex::input, 0.0f); }

float FloatToTex::getTexFloat(const LumoContext &rc) { return input ? input->getTexFloat(rc) : 0.0f; }

void FloatToTex::getTexFloatBounds(float &min, float &max) {
  // Set before the input is asked, so an unset input reports the range [0, 0], matching the 0 of
  // getTexFloat.
  min = max = 0.0f;
  if (input) input->getTexFloatBounds(min, max);
}

// TexPlusMinusAverage.

TexPlusMinusAverage::TexPlusMinusAverage(LumoPluginDesc *desc) : LumoPlugin(desc) {
  // The outputs are members that point back at this object and its lists. A copied or moved node
  // would keep pointers into the old one, so it has to stay where it was built. output1D needs no
  // list pointer, as it reads input1D through its owner.
  output1D.owner = this;
  output2D.owner = this;
  output2D.inputs = &input2D;
  output3D.owner = this;
  output3D.inputs = &input3D;
}

void TexPlusMinusAverage::params(LumoSDK::Params<TexPlusMinusAverage> p) {
  using T = TexPlusMinusAverage;
  p.add("operation", &T::operation, 1, "0 - No operation; 1 - Sum; 2 - Subtract from first; 3 - Average");
  p.add("input1D", &T::input1D, LUtils::EXT_TEXTURE_FLOAT);
  p.add("input2D", &T::input2D, LUtils::EXT_TEXTURE);
  p.add("input3D", &T::input3D, LUtils::EXT_TEXTURE);
  p.output("output1D", &T::output1D);
  p.output("output2D", &T::output2D);
  p.output("output3D", &T::output3D);
}

namespace {

// The list arithmetic on floats and on colours alike. value(i) and
// bounds(i, lo, hi) read entry i, zero for an entry that gives nothing;
// first tells whether entry 0 gives something.
template <class V, class Value> V combineEntries(int op, int n, const V &zero, bool first, Value value) {
  // Leaves before the average could divide by a count of zero.
  if (n == 0) return zero;
  switch (op) {
  case pmaFirst: return first ? value(0) : zero;
  case pmaSum:
  case pmaAverage: {
    V sum = zero;
    for (int i = 0; i < n; i++) sum += value(i);
    // Entries that give nothing add 0 but still count: 4, an empty entry and 2 average to 6 / 3 =
    // 2.
    return op == pmaSum ? sum : divided(sum, float(n));
  }
  case pmaSubtract: {
    V rest = zero;
    const V head = first ? value(0) : zero;
    for (int i = 1; i < n; i++) rest += value(i);
    // Entries 5, 2 and 1 give 5 - (2 + 1) = 2. A single entry comes back unchanged, as nothing was
    // gathered in rest.
    return head - rest;
  }
  default: return zero;
  }
}

// Encloses every value of combineEntries when each entry stays inside its
// bounds.
template <class V, class Bounds> void combineBounds(int op, int n, const V &zero, Bounds bounds, V &min, V &max) {
  min = max = zero;
  // An empty list or an unknown operation keeps the range at zero, the same value combineEntries
  // returns for them.
  if (n == 0 || op < pmaFirst || op > pmaAverage) return;
  V headLo = zero, headHi = zero;
  bounds(0, headLo, headHi);
  if (op == pmaFirst) {
    min = headLo;
    max = headHi;
    return;
  }
  V restLo = zero, restHi = zero;
  for (int i = 1; i < n; i++) {
    V lo = zero, hi = zero;
    bounds(i, lo, hi);
    restLo += lo;
    restHi += hi;
  }
  if (op == pmaSubtract) {
    // The lowest difference takes away the highest rest, and the other way round: a head in [1, 2]
    // and a rest in [0.5, 1] give [0, 1.5].
    min = headLo - restHi;
    max = headHi - restLo;
    return;
  }
  min = headLo + restLo;
  max = headHi + restHi;
  if (op == pmaAverage) {
    // The count is positive here, so dividing cannot swap the two ends.
    min = divided(min, float(n));
    max = divided(max, float(n));
  }
}

} // namespace

float TexPlusMinusAverage1d::getTexFloat(const LumoContext &rc) {
  const LUtils::LumoPluginList &list = owner->input1D;
  auto value = [&](int i) {
    TextureFloatInterface *t = floatTextureOf(list.get(i));
    return t ? t->getTexFloat(rc) : 0.0f;
  };
  return combineEntries(owner->operation, list.count(), 0.0f, true, value);
}

void TexPlusMinusAverage1d::getTexFloatBounds(float &min, float &max) {
  const LUtils::LumoPluginList &list = owner->input1D;
  auto bounds = [&](int i, float &lo, float &hi) {
    // An entry without a float texture leaves lo and hi at the zeros combineBounds put there,
    // which agrees with the 0 it counts for in getTexFloat.
    if (TextureFloatInterface *t = floatTextureOf(list.get(i))) t->getTexFloatBounds(lo, hi);
  };
  combineBounds(owner->operation, list.count(), 0.0f, bounds, min, max);
}

AColor TexPlusMinusAverage3d::getTexColor(const LumoContext &rc) {
  auto value = [&](int i) {
    TextureInterface *t = colorTextureOf(inputs->get(i));
    return t ? t->getTexColor(rc) : AColor(0.0f, 0.0f, 0.0f, 0.0f);
  };
  const bool first = colorTextureOf(inputs->get(0)) != nullptr;
  return combineEntries(owner->operation, inputs->count(), fallback, first, value);
}

void TexPlusMinusAverage3d::getTexColorBounds(AColor &min, AColor &max) {
  auto bounds = [&](int i, AColor &lo, AColor &hi) {
    if (TextureInterface *t = colorTextureOf(inputs->get(i))) t->getTexColorBounds(lo, hi);
  };
  combineBounds(owner->operation, inputs->count(), fallback, bounds, min, max);
}

// Gamma.

void Gamma::params(LumoSDK::Params<Gamma> p) {
  // The inputs are bound straight into the tex member, so Gamma needs no frameBegin to hand them
  // on, unlike MultiplyDivide.
  LumoSDK::Params<GammaTex> t = p.in(&Gamma::tex);
  t.add("input", &GammaTex::input, "The input color");
  t.add("gamma", &GammaTex::gamma, "Gamma values");
  p.output("color", &Gamma::tex, "The resulting color");
}

namespace {

// The cutoff keeps 1 / g away from zero and turns negative gammas into 0 as well. A channel of
// 0.25 with gamma 2 gives 0.25^0.5 = 0.5.
float gammaPower(float c, float g) { return g < 1e-6f ? 0.0f : std::pow(c, 1.0f / g); }

} // namespace

AColor GammaTex::getTexColor(const LumoContext &rc) {
  const AColor c = input ? input->getTexColor(rc) : operatorWhite;
  const AColor g = gamma ? gamma->getTexColor(rc) : operatorWhite;
  AColor r(0.0f, 0.0f, 0.0f, 1.0f);
  for (int i = 0; i < 3; i++) r.color[i] = gammaPower(c.color[i], g.color[i]);
  return r;
}

void GammaTex::getTexColorBounds(AColor &min, AColor &max) {
  AColor clo = operatorWhite, chi = operatorWhite, glo = operatorWhite, ghi = operatorWhite;
  if (input) input->getTexColorBounds(clo, chi);
  if (gamma) gamma->getTexColorBounds(glo, ghi);
  // Both ends get alpha 1 here, since the loop writes only the three colour channels and
  // getTexColor gives alpha 1 too.
  min = max = AColor(0.0f, 0.0f, 0.0f, 1.0f);
  for (int i = 0; i < 3; i++)
    cornerHull(gammaPower(clo.color[i], glo.color[i]), gammaPower(clo.color[i], ghi.color[i]),
               gammaPower(chi.color[i], glo.color[i]), gammaPower(chi.color[i], ghi.color[i]), min.color[i],
               max.color[i]);
}

// MultiplyDivide.

void MultiplyDivide::params(LumoSDK::Params<MultiplyDivide> p) {
  using T = MultiplyDivide;
  p.add("color1", &T::color1, "First color");
  p.add("color2", &T::color2, "Second color");
  p.add("operation", &T::operation, 1, "Operation (1 - multiply, 2 - divide, 3 - power)");
  p.output("color", &T::out, "The resulting color");
}

void MultiplyDivide::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // The parameters are bound to this node's own members, while the output evaluates from its
  // copies. A changed parameter therefore takes effect only after the next frameBegin.
  out.color1 = color1;
  out.color2 = color2;
  out.operation = operation;
}

AColor MultiplyDivideTex::getTexColor(const LumoContext &rc) {
  const AColor a = color1 ? color1->getTexColor(rc) : operatorWhite;
  const AColor b = color2 ? color2->getTexColor(rc) : operatorWhite;
  // Starting from the first colour lets an unknown operation fall through the switch and pass it
  // on, with alpha forced to 1.
  AColor r(a.color, 1.0f);
  for (int i = 0; i < 3; i++) {
    const float x = a.color[i], y = b.color[i];
    switch (operation) {
    case 1: r.color[i] = x * y; break;
    // With x = 1 and y = 0 the test 1e-6 > 0 holds and the channel is 0 instead of infinite; with
    // y = 0.5 it is 2.
    case 2: r.color[i] = 1e-6f * x > y ? 0.0f : x / y; break;
    case 3: r.color[i] = std::pow(x, y); break;
    default: break;
    }
  }
  return r;
}

void MultiplyDivideTex::getTexColorBounds(AColor &min, AColor &max) {
  AColor alo = operatorWhite, ahi = operatorWhite, blo = operatorWhite, bhi = operatorWhite;
  if (color1) color1->getTexColorBounds(alo, ahi);
  if (color2) color2->getTexColorBounds(blo, bhi);
  min = AColor(alo.color, 1.0f);
  max = AColor(ahi.color, 1.0f);
  // An unknown operation passes the first colour through, so its range, already in min and max, is
  // the answer.
  if (operation < 1 || operation > 3) return;
  auto apply = [this](float x, float y) { return operation == 1 ? x * y : operation == 2 ? x / y : std::pow(x, y); };
  for (int i = 0; i < 3; i++) {
    const float a0 = alo.color[i], a1 = ahi.color[i], b0 = blo.color[i], b1 = bhi.color[i];
    cornerHull(apply(a0, b0), apply(a0, b1), apply(a1, b0), apply(a1, b1), min.color[i], max.color[i]);
  }
}

} // namespace LumoTextures
