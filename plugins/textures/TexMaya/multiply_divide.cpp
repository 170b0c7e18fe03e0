// Multiply, guarded divide and power per channel, and their corner bounds.
#include "plugins/textures/TexMaya/multiply_divide.h"

#include <cmath>

#include "plugins/textures/TexMaya/maya_inputs.h"

namespace LumoTextures {

// Combines two colours channel by channel by multiplying, dividing or raising to a power. The
// parameters land in the plugin's own members, frameBegin copies them into the output object, and
// evaluation reads only that copy, whether it comes through the plugin or through the output. A
// changed member therefore shows only after the next frameBegin.
void MultiplyDivide::params(LumoSDK::Params<MultiplyDivide> p) {
  using T = MultiplyDivide;
  p.add("color1", &T::color1, "First color");
  p.add("color2", &T::color2, "Second color");
  p.add("operation", &T::operation, 1, "Operation (1 - multiply, 2 - divide, 3 - power)");
  p.output("color", &T::out, "The resulting color");
}

void MultiplyDivide::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  out.color1 = color1;
  out.color2 = color2;
  out.operation = operation;
}

AColor MultiplyDivideTex::getTexColor(const LumoContext &rc) {
  const AColor a = color1 ? color1->getTexColor(rc) : inputWhite;
  const AColor b = color2 ? color2->getTexColor(rc) : inputWhite;
  // Starting from the first colour lets an unknown operation fall through the switch and return it
  // unchanged.
  AColor r(a.color, 1.0f);
  for (int i = 0; i < 3; i++) {
    const float x = a.color[i], y = b.color[i];
    switch (operation) {
    case 1: r.color[i] = x * y; break;
    // With x = 1 and y = 0, 1e-6 exceeds 0 and the result is 0 rather than infinity; a negative y
    // under a positive x also gives 0.
    case 2: r.color[i] = 1e-6f * x > y ? 0.0f : x / y; break;
    case 3: r.color[i] = std::pow(x, y); break;
    default: break;
    }
  }
  return r;
}

void MultiplyDivideTex::getTexColorBounds(AColor &min, AColor &max) {
  AColor alo = inputWhite, ahi = inputWhite, blo = inputWhite, bhi = inputWhite;
  if (color1) color1->getTexColorBounds(alo, ahi);
  if (color2) color2->getTexColorBounds(blo, bhi);
  min = AColor(alo.color, 1.0f);
  max = AColor(ahi.color, 1.0f);
  // Matches the unknown-operation case of getTexColor: the range is that of the first colour.
  if (operation < 1 || operation > 3) return;
  auto apply = [this](float x, float y) { return operation == 1 ? x * y : operation == 2 ? x / y : std::pow(x, y); };
  for (int i = 0; i < 3; i++) {
    const float a0 = alo.color[i], a1 = ahi.color[i], b0 = blo.color[i], b1 = bhi.color[i];
    // A product over two intervals has its extremes at the corners: [-1, 2] times [3, 4] gives -3,
    // -4, 6 and 8, hence -4 to 8.
    cornerHull(apply(a0, b0), apply(a0, b1), apply(a1, b0), apply(a1, b1), min.color[i], max.color[i]);
  }
}

} // namespace LumoTextures
