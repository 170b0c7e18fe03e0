// The arc tangent and the sine and cosine a spherical triangle's solid angle
// and sample take, in a few multiplications each where the library's general
// functions take a hundred instructions: the arguments here lie in a half
// turn, which a reduction by octants covers without the library's cases.
#pragma once

namespace LumoTextures {

// atan2(y, x) for y >= 0 (a half turn, [0, π]), to single precision (within
// 2e-7 of the angle, relative, and 3e-7 absolute): octant reduction to |z| <=
// tan(π/8) and the single-precision minimax polynomial there, in double.
// Gives 0 for y = x = 0, and NaN for a NaN, as the library does.
inline double arcTangentUpper(double y, double x) {
  constexpr double kQuarter = 0.78539816339744830962, kHalf = 1.57079632679489661923, kPi = 3.14159265358979323846;
  const double ax = x < 0.0 ? -x : x;
  double base, z;
  if (y > 2.414213562373095 * ax) {
    base = kHalf;
    z = -ax / y;
  } else if (y > 0.4142135623730950 * ax) {
    base = kQuarter;
    z = (y - ax) / (y + ax);
  } else {
    base = 0.0;
    z = ax == 0.0 ? 0.0 : y / ax; // a NaN stays one
  }
  const double zz = z * z;
  const double a = base + ((((8.05374449538e-2 * zz - 1.38776856032e-1) * zz + 1.99777106478e-1) * zz -
                            3.33329491539e-1) * zz * z + z);
  return x < 0.0 ? kPi - a : a;
}

// sin x and cos x for x in [0, π], both within 1e-11 relative of sin x for
// small x (the sample of a small triangle reads sin x where x is its part of
// the angle): reflected to [0, π/2], then to [0, π/4], where Taylor series
// to the 11th and 12th powers hold to 1e-11.
inline void sinCosHalfTurn(double x, double &s, double &c) {
  constexpr double kQuarter = 0.78539816339744830962, kHalf = 1.57079632679489661923, kPi = 3.14159265358979323846;
  double sign = 1.0;
  if (x > kHalf) {
    x = kPi - x;
    sign = -1.0;
  }
  const bool swap = x > kQuarter;
  if (swap) x = kHalf - x;
  const double xx = x * x;
  const double sn =
      x * (1.0 + xx * (-1.0 / 6 + xx * (1.0 / 120 + xx * (-1.0 / 5040 + xx * (1.0 / 362880 + xx * (-1.0 / 39916800))))));
  const double cs =
      1.0 + xx * (-0.5 + xx * (1.0 / 24 + xx * (-1.0 / 720 + xx * (1.0 / 40320 + xx * (-1.0 / 3628800 +
                                                                                       xx * (1.0 / 479001600))))));
  s = swap ? cs : sn;
  c = sign * (swap ? sn : cs);
}

} // namespace LumoTextures
