// The constant tables of the sun and sky model, read-only data of the
// library: the solar spectrum outside the atmosphere, the colour-matching
// functions, the absorption coefficients and the XYZ-to-RGB matrix.
#pragma once

namespace LumoTextures {

// The solar spectral irradiance outside the atmosphere at the wavenumbers
// 60, 80, ..., 49960 cm^-1, in W m^-2 per cm^-1; the values times the step
// of 20 cm^-1 sum to 1366.9 W m^-2. A measured spectrum (solar_spectrum.cpp).
constexpr int solarSampleCount = 2496;
extern const float solarWavenumbers[solarSampleCount];
extern const float solarIrradiance[solarSampleCount];

// x̄, ȳ, z̄ of the CIE 1964 10-degree observer at cmfStep nm from cmfFirst
// nm, to two decimals (colour_matching.cpp).
constexpr int cmfCount = 72;
constexpr float cmfFirst = 360.0f;
constexpr float cmfStep = 5.0f;
extern const float cmfX[cmfCount];
extern const float cmfY[cmfCount];
extern const float cmfZ[cmfCount];

// An absorption coefficient by wavelength (nm): pairs in rising order,
// interpolated linearly between them and 0 outside [first, last).
struct AbsorptionTable {
  const float *wavelengths;
  const float *values;
  int count;
  float operator()(float lambda) const;
};
const AbsorptionTable &ozoneTable(); // 1/cm
const AbsorptionTable &mixedGasTable();
const AbsorptionTable &waterVapourTable();

// RGB = rgbFromXyz × XYZ, the inverse of the matrix whose columns are the
// XYZ of the red, green and blue primaries. The first two rows are the
// library's constants; the third comes from the cofactors of that matrix
// over its determinant.
namespace ColorMatrix {
constexpr double m[3][3] = {{0.488718, 0.31068, 0.200602}, {0.176204, 0.812985, 0.0108109}, {0.0, 0.0102048, 0.989795}};
constexpr double determinant = 0.33938813;
} // namespace ColorMatrix
constexpr float rgbFromXyz[3][3] = {
    {2.3706727f, -0.9000386f, -0.47063425f},
    {-0.51388317f, 1.4253021f, 0.08858115f},
    {float((ColorMatrix::m[1][0] * ColorMatrix::m[2][1] - ColorMatrix::m[1][1] * ColorMatrix::m[2][0]) /
           ColorMatrix::determinant),
     float(-(ColorMatrix::m[0][0] * ColorMatrix::m[2][1] - ColorMatrix::m[0][1] * ColorMatrix::m[2][0]) /
           ColorMatrix::determinant),
     float((ColorMatrix::m[0][0] * ColorMatrix::m[1][1] - ColorMatrix::m[0][1] * ColorMatrix::m[1][0]) /
           ColorMatrix::determinant)}};

} // namespace LumoTextures
