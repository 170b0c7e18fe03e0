// The list arithmetic on floats and colours and the ranges that enclose it.
#include "plugins/textures/TexMaya/tex_plus_minus_average.h"

#include "plugins/textures/TexMaya/maya_inputs.h"

namespace LumoTextures {

// Adds, subtracts or averages lists of textures, separately for one float list and two colour
// lists. The constructor ties the outputs to this object, and they read the operation and their
// list through those pointers at each evaluation, so the object must stay at its address while
// they are in use. Values and bounds pass through two shared templates, which receive small
// lambdas that read one entry. A change to the arithmetic in one template needs its counterpart in
// the other.
TexPlusMinusAverage::TexPlusMinusAverage(LumoPluginDesc *desc) : LumoPlugin(desc) {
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
  if (n == 0) return zero;
  switch (op) {
  // An unusable first entry gives the caller's zero value, which for colours is the output's
  // fallback.
  case pmaFirst: return first ? value(0) : zero;
  case pmaSum:
  case pmaAverage: {
    V sum = zero;
    for (int i = 0; i < n; i++) sum += value(i);
    // Unusable entries still count in n: 4, an empty entry and 2 average to 6 / 3 = 2.
    return op == pmaSum ? sum : divided(sum, float(n));
  }
  case pmaSubtract: {
    V rest = zero;
    // The first entry is kept apart from the others, which are summed and then taken off together:
    // 5, 2, 1 gives 5 - 3 = 2.
    const V head = first ? value(0) : zero;
    for (int i = 1; i < n; i++) rest += value(i);
    return head - rest;
  }
  default: return zero;
  }
}

// Encloses every value of combineEntries when each entry stays inside its
// bounds.
template <class V, class Bounds> void combineBounds(int op, int n, const V &zero, Bounds bounds, V &min, V &max) {
  // Set before the early return, so an empty list or an unknown code yields the single value zero,
  // as combineEntries does.
  min = max = zero;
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
    // Reset for each entry because the callback leaves them alone when the entry offers no
    // texture; values from the previous entry would otherwise be added again.
    V lo = zero, hi = zero;
    bounds(i, lo, hi);
    restLo += lo;
    restHi += hi;
  }
  if (op == pmaSubtract) {
    // Subtraction crosses the ends: a head in [1, 2] less a rest in [0, 3] lies between 1 - 3 = -2
    // and 2 - 0 = 2.
    min = headLo - restHi;
    max = headHi - restLo;
    return;
  }
  min = headLo + restLo;
  max = headHi + restHi;
  if (op == pmaAverage) {
    // Dividing by the positive count keeps the ends in order.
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
  // first can be true throughout because value(0) already returns 0 for an unusable entry.
  return combineEntries(owner->operation, list.count(), 0.0f, true, value);
}

void TexPlusMinusAverage1d::getTexFloatBounds(float &min, float &max) {
  const LUtils::LumoPluginList &list = owner->input1D;
  auto bounds = [&](int i, float &lo, float &hi) {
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
  // Doing nothing for an unusable entry keeps the zero range that combineBounds prepared.
  auto bounds = [&](int i, AColor &lo, AColor &hi) {
    if (TextureInterface *t = colorTextureOf(inputs->get(i))) t->getTexColorBounds(lo, hi);
  };
  combineBounds(owner->operation, inputs->count(), fallback, bounds, min, max);
}

} // namespace LumoTextures
