// The sun's spectral colour through the atmosphere and the Perez daylight
// sky around the zenith luminance and chromaticities.
#include "plugins/lights/sunsky/sun_sky_model.h"

#include <cmath>

#include "lumo/lumo_context.h"
#include "plugins/lights/base/light_math.h"
#include "plugins/lights/sunsky/spectrum.h"
#include "plugins/lights/sunsky/sun_tables.h"

namespace LumoTextures {

namespace {

// Turns one SunParams into the colours and coefficients that the light and the sky read. build
// derives the sun's frame and zenith angle first, because the zenith values and the sun's colour
// depend on them, then fills the Perez coefficients and calls computeSunColor. That function
// rebins the solar spectrum, attenuates it wavelength by wavelength and converts the result to
// RGB. skyColor changes nothing in the model: it spreads the three zenith values over the sky
// through perez, converts them to RGB and adds the disc, so a build must have finished before it
// runs.
constexpr float pi = 3.1415927f;
// The attenuated spectrum: 114 bins of 4 nm from 350 nm.
constexpr int sunBins = 114;
// The span must stay 114 × 4 nm; the last bin starts at 802 nm.
constexpr double binFirst = 350.0, binSpan = 456.0;

// p = the sun's angular radius as a sine; a sun larger than its distance
// fills the half sky (p held at 1) rather than taking a negative root.
double sunSine(double radiusKm) {
  const double p = radiusKm / sunDistanceKm;
  return std::fabs(p) > 1.0 ? 1.0 : p;
}

// The solar spectrum rebinned by wavelength, W m^-2 nm^-1.
void rebinSolarSpectrum(float bins[sunBins]) {
  double sum[sunBins] = {};
  for (int i = 0; i < solarSampleCount; i++) {
    // Wavenumbers per cm become nm: 20000 gives 500 nm, which falls at 37.5 and so into bin 37.
    const double lambda = 1e7 * double(1.0f / solarWavenumbers[i]);
    const double b = std::floor((lambda - binFirst) * sunBins / binSpan);
    // Samples outside the range are dropped rather than piled into the end bins; the negated test
    // drops a NaN as well.
    if (!(b >= 0.0) || b > sunBins - 1) continue;
    // sunBins / binSpan is one over the 4 nm bin width, which makes a bin's sum a value per nm.
    sum[int(b)] += double(solarIrradiance[i]) / 0.05 * sunBins / binSpan;
  }
  for (int i = 0; i < sunBins; i++) bins[i] = float(sum[i]);
}

} // namespace

void computeSunColor(Color &radiance, Color *irradiance, float thetaS, float turbidity, float ozone, double radiusKm,
                     float waterVapour) {
  // Black is written first because the early returns below leave the outputs as they are.
  radiance = Color(0.0f, 0.0f, 0.0f);
  if (irradiance) *irradiance = radiance;
  if (thetaS > sunSetAngle) return;

  float bins[sunBins];
  rebinSolarSpectrum(bins);
  const LUtils::RegularSpectrum solar(float(binFirst), float(binFirst + binSpan), sunBins, bins);

  // Air mass relative to the zenith: about 1 overhead and 1.99 at 60 degrees. The angle test above
  // keeps the base of the power at 3.97 or more, since a negative base would give a NaN.
  const double airMass = 1.0 / (std::cos(double(thetaS)) + 0.15 * std::pow(93.885 - thetaS * 180.0 / pi, -1.253));
  const double beta = 0.04608366 * turbidity - 0.04586026;
  float attenuated[sunBins];
  for (int i = 0; i < sunBins; i++) {
    const float lambda = float(binFirst) + 4.0f * float(i);
    // The Rayleigh and aerosol power laws take micrometres, while the tables and the solar
    // spectrum are read in nm.
    const double micro = lambda / 1000.0;
    const double rayleigh = std::exp(-airMass * 0.008735 * std::pow(micro, -4.08));
    const double aerosol = std::exp(-airMass * beta * std::pow(micro, -1.3));
    const double ozoneT = std::exp(-airMass * ozone * ozoneTable()(lambda));
    const double kg = mixedGasTable()(lambda);
    const double gas = std::exp(-1.41 * kg * airMass / std::pow(1.0 + 118.93 * kg * airMass, 0.45));
    const double kwa = waterVapourTable()(lambda);
    const double water =
        std::exp(-0.2385 * waterVapour * kwa * airMass / std::pow(1.0 + 20.07 * waterVapour * kwa * airMass, 0.45));
    attenuated[i] = float(rayleigh * aerosol * ozoneT * gas * water * solar.eval(lambda));
  }
  const Vector xyz =
      spectrumToXYZ(LUtils::RegularSpectrum(float(binFirst), float(binFirst + binSpan), sunBins, attenuated));
  // Dividing by Y keeps only the hue; the strength comes back through k.
  Color c = xyzToRgb(Vector(xyz.x / xyz.y, 1.0f, xyz.z / xyz.y));
  // Clipping comes before the mean so that k scales the colour actually kept: (1.5, 1.2, -0.3)
  // becomes (1.5, 1.2, 0) with mean 0.9.
  for (int i = 0; i < 3; i++)
    if (c[i] < 0.0f) c[i] = 0.0f;
  const float mean = (c.r + c.g + c.b) / 3.0f;
  // No light through the atmosphere (or none in the visible range) is a
  // black sun, not an infinite or undefined one.
  if (!(mean > 0.0f) || !std::isfinite(mean) || !(xyz.y > 0.0f)) return;
  const float k = 683.0f * xyz.y / mean;
  // The irradiance is stored divided by 2π, matching densities that are 2π times the solid-angle
  // density. Dividing by 1 - cos below then gives radiance over the cap.
  const Color direct = c * k / 6.2831855f;
  if (irradiance) *irradiance = direct;
  const double p = sunSine(radiusKm);
  // Twice the radius gives about a quarter of the radiance, while the irradiance stays the same.
  radiance = direct / float(1.0 - std::sqrt(1.0 - p * p));
}

SunSkyModel::SunSkyModel() : frame(1) {}

void SunSkyModel::ensureAndBuild(std::unique_ptr<SunSkyModel> &holder, const SunParams &p, int threadCount) {
  // The object is reused from frame to frame, so a pointer to the model stays valid across builds.
  if (!holder) holder = std::make_unique<SunSkyModel>();
  holder->build(p, threadCount);
}

void SunSkyModel::build(const SunParams &p, int threadCount) {
  params = p;
  threads = threadCount > 0 ? threadCount : 0;

  Vector u, v;
  fixedVectorFrame(params.sunDirection, u, v);
  // The third axis must be the sun's direction: sunDiscDirection and sunBelowHorizon read it as
  // the centre of the disc.
  frame = Transform(LUtils::Matrix(u, v, params.sunDirection), params.position);

  const Vector &s = params.sunDirection, &up = params.upDirection;
  double cosS = double(up.x) * s.x + double(up.y) * s.y + double(up.z) * s.z;
  // Unit vectors may give a product a rounding beyond 1.
  if (cosS > 1.0) cosS = 1.0;
  if (cosS < -1.0) cosS = -1.0;
  thetaS = std::acos(float(cosS));
  thetaS2 = thetaS * thetaS;
  thetaS3 = thetaS2 * thetaS;
  T = params.turbidity;
  T2 = T * T;
  chi = (0.44444445f - T / 120.0f) * (3.1415927f - 2.0f * thetaS);

  // The factor 1000 turns kcd/m² into cd/m². An overhead sun at turbidity 3 gives chi 1.318 and
  // about 29,500.
  zenithY = ((4.0453f * T - 4.971f) * std::tan(chi) - 0.2155f * T + 2.4192f) * 1000.0f;
  const float t1 = thetaS, t2 = thetaS2, t3 = thetaS3;
  // Overhead, only 0.25885 + 0.00394 T remains, 0.27067 at turbidity 3.
  zenithX = 0.06052f * t1 + 0.25885f - 0.21196f * t2 + 0.11693f * t3 +
            (0.00394f - 0.03202f * t1 + 0.06377f * t2 - 0.02902f * t3) * T +
            (0.00208f * t1 - 0.00374f * t2 + 0.00165f * t3) * T2;
  zenithYc = 0.06669f * t1 + 0.26688f - 0.26756f * t2 + 0.15346f * t3 +
             (0.00515f - 0.04153f * t1 + 0.0897f * t2 - 0.04214f * t3) * T +
             (0.00316f * t1 - 0.0061f * t2 + 0.00275f * t3) * T2;

  // The order is the one perez indexes: 0 and 1 shape the gradient towards the horizon, 2 and 3
  // the glow around the sun, 4 the cosine-squared term.
  const float y[5] = {0.17872f * T - 1.46303f, -0.3554f * T + 0.42749f, -0.02266f * T + 5.32505f,
                      0.12064f * T - 2.57705f, -0.06696f * T + 0.37027f};
  const float x[5] = {-0.01925f * T - 0.25922f, -0.06651f * T + 0.00081f, -0.00041f * T + 0.21247f,
                      -0.06409f * T - 0.89887f, -0.00325f * T + 0.04517f};
  const float yc[5] = {-0.01669f * T - 0.26078f, -0.09495f * T + 0.00921f, -0.00792f * T + 0.21023f,
                       -0.04405f * T - 1.65369f, -0.01092f * T + 0.05291f};
  for (int i = 0; i < 5; i++) {
    perezY[i] = y[i];
    perezX[i] = x[i];
    perezYc[i] = yc[i];
  }

  const double sine = sunSine(double(params.sizeMultiplier) * sunRadiusKm);
  // The default size gives about 0.999989. A size multiplier under roughly 0.3 passes
  // sunPointCosine and makes the sun a point.
  cosSunRadius = float(std::sqrt(1.0 - sine * sine));

  computeSunColor(sunRadiance, &sunIrradiance, thetaS, T, params.ozone, double(params.sizeMultiplier) * sunRadiusKm,
                  params.waterVapour);
  // Only the sun's colours are scaled here; the zenith values stay unscaled because skyColor
  // applies the multiplier itself.
  sunRadiance *= params.intensityMultiplier;
  sunIrradiance *= params.intensityMultiplier;
}

// Dividing by the same formula taken straight up makes the zenith return exactly the zenith value.
// cosTheta must be above zero, which skyColor ensures by its floor of 0.001.
double SunSkyModel::perez(const float k[5], double zenith, double cosTheta, double gamma) const {
  const double cosGamma = std::cos(gamma), cosSun = std::cos(double(thetaS));
  const double at =
      (1.0 + k[0] * std::exp(k[1] / cosTheta)) * (1.0 + k[2] * std::exp(k[3] * gamma) + k[4] * cosGamma * cosGamma);
  const double atZenith =
      (1.0 + k[0] * std::exp(double(k[1]))) * (1.0 + k[2] * std::exp(k[3] * double(thetaS)) + k[4] * cosSun * cosSun);
  return zenith * at / atZenith;
}

Color SunSkyModel::skyColor(const LUtils::LumoContext &rc) const {
  return skyColor(rc.unitDirection, rc.brdfDensity, rc.getRayFlags());
}

Color SunSkyModel::skyColor(const Vector &d, float density, int rayFlags) const {
  const Vector &up = params.upDirection, &s = params.sunDirection;
  double c = double(up.x) * d.x + double(up.y) * d.y + double(up.z) * d.z;
  // Below the horizon the sky is read just above it, at the true angle to
  // the sun.
  if (!(c >= 0.001)) c = 0.001;
  if (c > 1.0) c = 1.0;
  const double g = double(s.x) * d.x + double(s.y) * d.y + double(s.z) * d.z;
  const double gamma = g <= -1.0 ? double(pi) : g >= 1.0 ? 0.0 : std::acos(g);

  const double x = perez(perezX, zenithX, c, gamma);
  const double yc = perez(perezYc, zenithYc, c, gamma);
  const double Y = perez(perezY, zenithY, c, gamma);
  // Chromaticity to XYZ at Y = 1: x 0.27 and y 0.28 give (0.964, 1, 1.607). The scaling below then
  // makes the channel mean equal Y.
  const Color q = xyzToRgb(Vector(float(x / yc), 1.0f, float((1.0 - x - yc) / yc)));
  const float a = (q.r + q.g + q.b) / 3.0f;
  Color colour(0.0f, 0.0f, 0.0f);
  if (a >= 1e-6f) colour = q * float(Y / a);
  colour *= params.intensityMultiplier;

  if (!params.invisible && !(rayFlags & LUtils::LumoContext::flagGI)) {
    const double pL = cosSunRadius < 0.999999f ? 1.0 / (1.0 - double(cosSunRadius)) : 1e18;
    const double p = density;
    // Power heuristic against the light's own disc sampling, so the sun is not counted twice: a
    // ray density equal to pL gets half the disc, a far larger one nearly all of it.
    const double w = p < 1e-12 ? 0.0 : p * p / (pL * pL + p * p);
    if (w > 0.0 && g > double(cosSunRadius)) colour += sunRadiance * float(w);
  }
  for (int i = 0; i < 3; i++)
    if (!(colour[i] >= 0.0f)) colour[i] = 0.0f;
  return colour;
}

} // namespace LumoTextures
