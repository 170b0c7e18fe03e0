// The comparison table with its tolerance, and the colour it picks.
#include "plugins/textures/TexMaya/tex_condition2.h"

#include <cmath>

#include "plugins/textures/TexMaya/maya_inputs.h"

namespace LumoTextures {

// Compares two float terms within an absolute tolerance and uses the outcome to choose between two
// colours. With terms 1 and 1.0000005, codes 0, 3 and 5 hold, while 1, 2 and 4 do not. Near 100
// neighbouring floats lie further apart than the tolerance, so the tests there are effectively
// exact. A NaN term makes each code fail, which selects the false colour.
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

void TexCondition2::params(LumoSDK::Params<TexCondition2> p) {
  using T = TexCondition2;
  p.add("operation", &T::operation, 0,
        "0 : Equal; 1 : Not equal; 2 : Greater than; 3 : Greater or equal; 4 : Less than; 5 : Less or equal");
  p.add("first_term", &T::firstTerm, 0.0f);
  p.add("second_term", &T::secondTerm, 0.0f);
  // These defaults equal the trueColor and falseColor members, which stand in for a null input;
  // keep the two in step.
  p.add("color_if_true", &T::colorIfTrue, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  p.add("color_if_false", &T::colorIfFalse, AColor(1.0f, 1.0f, 1.0f, 1.0f));
}

AColor TexCondition2::getTexColor(const LumoContext &rc) {
  const float a = firstTerm ? firstTerm->getTexFloat(rc) : 0.0f;
  const float b = secondTerm ? secondTerm->getTexFloat(rc) : 0.0f;
  // Only the chosen colour is evaluated, so the other input costs nothing at this point.
  if (mayaCondition(operation, a, b)) return colorIfTrue ? colorIfTrue->getTexColor(rc) : trueColor;
  return colorIfFalse ? colorIfFalse->getTexColor(rc) : falseColor;
}

void TexCondition2::getTexColorBounds(AColor &min, AColor &max) {
  AColor tlo = trueColor, thi = trueColor, flo = falseColor, fhi = falseColor;
  if (colorIfTrue) colorIfTrue->getTexColorBounds(tlo, thi);
  if (colorIfFalse) colorIfFalse->getTexColorBounds(flo, fhi);
  // The comparison can change from point to point, so the range joins both colours without looking
  // at the operation or the terms.
  min = channelMin(tlo, flo);
  max = channelMax(thi, fhi);
}

} // namespace LumoTextures
