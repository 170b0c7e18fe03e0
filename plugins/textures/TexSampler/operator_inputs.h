// What the operator textures read of their inputs: the value, bounds and
// gradient of a linked texture, or the input's substitute while it is unset,
// and the interval arithmetic their bounds are made of.
#pragma once

#include <algorithm>
#include <cmath>

#include "plugins/textures/base/color_intervals.h"
#include "utils/math/math.h"
#include "utils/params/texture_interfaces.h"

namespace LumoTextures {

using LUtils::AColor;
using LUtils::LumoContext;
using LUtils::TextureFloatInterface;
using LUtils::TextureInterface;
using LUtils::TextureVectorInterface;
using LUtils::Vector;

// The bound of a quotient whose divisor can be zero, and of a power whose
// base can be negative: no finite hull holds those values.
constexpr float operatorUnbounded = 1e18f;

// An output object of an operator: a member of its plug-in, reading the
// inputs the plug-in's frame begin cached; no plug-in of its own.
template <class I, class Inputs> struct OperatorOutput : I {
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  const Inputs *in = nullptr;
};

inline Vector zeroVector() { return Vector(0.0f, 0.0f, 0.0f); }

// Float inputs; an unset one is the constant `unset`.
inline float valueOf(TextureFloatInterface *t, const LumoContext &rc, float unset) {
  return t ? t->getTexFloat(rc) : unset;
}
inline void boundsOf(TextureFloatInterface *t, float unset, float &lo, float &hi) {
  lo = hi = unset;
  if (t) t->getTexFloatBounds(lo, hi);
}
inline Vector gradientOf(TextureFloatInterface *t, const LumoContext &rc) {
  return t ? t->getTexFloatBumpGradient(rc) : zeroVector();
}

// Colour inputs; an unset one is (0, 0, 0, 0).
inline AColor valueOf(TextureInterface *t, const LumoContext &rc) {
  return t ? t->getTexColor(rc) : AColor(0.0f, 0.0f, 0.0f, 0.0f);
}
inline void boundsOf(TextureInterface *t, AColor &lo, AColor &hi) {
  lo = hi = AColor(0.0f, 0.0f, 0.0f, 0.0f);
  if (t) t->getTexColorBounds(lo, hi);
}
inline Vector gradientOf(TextureInterface *t, const LumoContext &rc) {
  return t ? t->getTexColorBumpGradient(rc) : zeroVector();
}

// Vector inputs; an unset one is the zero vector.
inline Vector valueOf(TextureVectorInterface *t, const LumoContext &rc) {
  return t ? t->getTexVector(rc) : zeroVector();
}
inline void boundsOf(TextureVectorInterface *t, Vector &lo, Vector &hi) {
  lo = hi = zeroVector();
  if (t) t->getTexVectorBounds(lo, hi);
}
inline Vector gradientOf(TextureVectorInterface *t, const LumoContext &rc) {
  return t ? t->getTexVectorBumpGradient(rc) : zeroVector();
}

// The hull of a / b over a in [alo, ahi] and b in [blo, bhi]; a divisor
// range that holds zero leaves the quotient unbounded.
inline void quotientInterval(float alo, float ahi, float blo, float bhi, float &lo, float &hi) {
  if (blo <= 0.0f && bhi >= 0.0f) {
    lo = -operatorUnbounded;
    hi = operatorUnbounded;
    return;
  }
  const float p = alo / blo, q = alo / bhi, r = ahi / blo, s = ahi / bhi;
  lo = std::min(std::min(p, q), std::min(r, s));
  hi = std::max(std::max(p, q), std::max(r, s));
}

// The hull of powf(x, m) over x in [xlo, xhi] and m in [mlo, mhi]. On a
// non-negative base powf is monotone in each argument, so the corners hold
// every value; a negative base alternates in sign with the exponent.
inline void powerInterval(float xlo, float xhi, float mlo, float mhi, float &lo, float &hi) {
  if (xlo < 0.0f) {
    lo = -operatorUnbounded;
    hi = operatorUnbounded;
    return;
  }
  const float p = std::pow(xlo, mlo), q = std::pow(xlo, mhi), r = std::pow(xhi, mlo), s = std::pow(xhi, mhi);
  lo = std::min(std::min(p, q), std::min(r, s));
  hi = std::max(std::max(p, q), std::max(r, s));
}

} // namespace LumoTextures
