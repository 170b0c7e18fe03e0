// Small numeric helpers of the scene records: component addresses of float
// triples and single-precision cosine and sine computed through double.
#pragma once

#include <cmath>

#include "utils/math/color.h"
#include "utils/math/vector.h"

namespace TmkLumoCore {

// The address of component i (0, 1, 2) of a float triple.
inline float *FloatAt(LUtils::Vector &v, int i) { return &v[i]; }
inline const float *FloatAt(const LUtils::Vector &v, int i) { return &v[i]; }
inline float *FloatAt(LUtils::Color &c, int i) { return &c[i]; }
inline const float *FloatAt(const LUtils::Color &c, int i) { return &c[i]; }

inline float CosF(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float SinF(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }

} // namespace TmkLumoCore
