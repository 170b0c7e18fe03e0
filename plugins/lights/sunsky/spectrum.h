// Spectra and their colours: a spectrum sampled at regular wavelengths, its
// XYZ by the colour-matching functions, and XYZ to RGB.
#pragma once

#include "utils/math/math.h"

namespace LUtils {

// A spectral quantity by wavelength in nm.
class Spectrum {
public:
  virtual ~Spectrum() = default;
  virtual float eval(float lambda) const = 0;
};

// n samples from a to b nm (not owned), linear between neighbours, 0 outside
// [a, b) and at the last sample.
class RegularSpectrum : public Spectrum {
public:
  RegularSpectrum(float first, float last, int n, const float *samples) : a(first), b(last), count(n), v(samples) {}
  float eval(float lambda) const override;

private:
  float a, b;
  int count;
  const float *v;
};

} // namespace LUtils

namespace LumoTextures {

// XYZ of s over 360 to 710 nm in steps of 5 nm (single-precision sums, × 5).
LUtils::Vector spectrumToXYZ(const LUtils::Spectrum &s);
LUtils::Color xyzToRgb(const LUtils::Vector &xyz);

} // namespace LumoTextures
