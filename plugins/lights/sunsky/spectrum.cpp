// Regular spectra, their XYZ and the XYZ-to-RGB matrix; the absorption
// table lookup.
#include "plugins/lights/sunsky/spectrum.h"

#include "plugins/lights/sunsky/sun_tables.h"

namespace LUtils {

// Looks up sampled spectral data and turns spectra into colour. spectrumToXYZ asks any Spectrum,
// through its virtual eval, for one value per table step and sums them against the matching
// functions; xyzToRgb applies the matrix to such a result. Both lookups interpolate linearly and
// give 0 outside their range.
float RegularSpectrum::eval(float lambda) const {
  if (!(lambda >= a) || lambda >= b) return 0.0f;
  const float x = (lambda - a) * float(count - 1) / (b - a);
  const int i = int(x);
  // Rounding just below b can bring x up to count − 1, where v[i + 1] would lie past the end.
  if (i < 0 || i >= count - 1) return 0.0f;
  const float t = x - float(i);
  return (1.0f - t) * v[i] + t * v[i + 1];
}

} // namespace LUtils

namespace LumoTextures {

LUtils::Vector spectrumToXYZ(const LUtils::Spectrum &s) {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  // The table's last entry (715 nm) is not summed.
  for (int i = 0; i < cmfCount - 1; i++) {
    const float value = s.eval(cmfFirst + cmfStep * float(i));
    x += cmfX[i] * value;
    y += cmfY[i] * value;
    z += cmfZ[i] * value;
  }
  return LUtils::Vector(x * cmfStep, y * cmfStep, z * cmfStep);
}

LUtils::Color xyzToRgb(const LUtils::Vector &c) {
  const float(&m)[3][3] = rgbFromXyz;
  return LUtils::Color(m[0][0] * c.x + m[0][1] * c.y + m[0][2] * c.z, m[1][0] * c.x + m[1][1] * c.y + m[1][2] * c.z,
                       m[2][0] * c.x + m[2][1] * c.y + m[2][2] * c.z);
}

float AbsorptionTable::operator()(float lambda) const {
  // The negated test makes a NaN wavelength give 0 too.
  if (!(lambda >= wavelengths[0]) || lambda >= wavelengths[count - 1]) return 0.0f;
  int i = 0;
  while (i < count - 2 && lambda > wavelengths[i + 1]) i++;
  const float t = (lambda - wavelengths[i]) / (wavelengths[i + 1] - wavelengths[i]);
  return (1.0f - t) * values[i] + t * values[i + 1];
}

} // namespace LumoTextures
