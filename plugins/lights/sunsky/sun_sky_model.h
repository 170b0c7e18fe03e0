// SunSkyModel: the sun's colours and the analytic daylight sky built from a
// SunParams. The sun's light reaching the ground is a solar spectrum
// attenuated by Rayleigh scattering, aerosols (by turbidity), ozone, mixed
// gases and water vapour; the sky is the Perez distribution of luminance and
// chromaticity around the zenith values, all functions of turbidity and the
// sun's zenith angle.
//
// The owner (the sun light or the sky texture) builds it at every frame
// begin on one thread; between builds any render thread may read it.
// Colours are in the renderer's RGB, radiances and irradiances in W m^-2
// (sr^-1) × 683 lm/W, before the owner's units.
#pragma once

#include <memory>

#include "plugins/lights/sunsky/sun_params.h"
#include "utils/math/math.h"

namespace LUtils {
class LumoContext;
}

namespace LumoTextures {

using LUtils::Color;
using LUtils::Transform;
using LUtils::Vector;

// The sun's true radius and distance, km.
constexpr double sunRadiusKm = 695000.0;
constexpr double sunDistanceKm = 149140000.0;
// Zenith angles above this (0.999 π/2) give a black sun.
constexpr float sunSetAngle = 1.5692255f;

// The colour of the sun's visible disc (radiance) and, when irradiance is
// not null, of its direct light, for the zenith angle thetaS (radians),
// turbidity, ozone (cm), the sun's radius (km) and precipitable water. A
// set sun, or an atmosphere that lets no light through, gives black.
void computeSunColor(Color &radiance, Color *irradiance, float thetaS, float turbidity, float ozone, double radiusKm,
                     float waterVapour);

class SunSkyModel {
public:
  SunSkyModel();

  // Creates the model behind holder when there is none, then builds it.
  static void ensureAndBuild(std::unique_ptr<SunSkyModel> &holder, const SunParams &params, int threadCount);
  // Everything from params. threadCount sizes the owner's per-thread
  // state.
  void build(const SunParams &params, int threadCount);

  // The sky's radiance along the context's ray direction, the sun's disc
  // included where the ray may see it.
  Color skyColor(const LUtils::LumoContext &rc) const;
  // The sky along a unit direction d for a ray of direction density
  // density (2π × the solid-angle density it was sampled with) and flags.
  Color skyColor(const Vector &d, float density, int rayFlags) const;
  void getSunRadiance(Color &out) const { out = sunRadiance; }

  float thetaS = 0.0f, thetaS2 = 0.0f, thetaS3 = 0.0f;
  float T = 0.0f, T2 = 0.0f;
  float chi = 0.0f;
  float zenithY = 0.0f, zenithX = 0.0f, zenithYc = 0.0f;
  float perezY[5] = {}, perezX[5] = {}, perezYc[5] = {};
  Color sunRadiance{0.0f, 0.0f, 0.0f};
  Color sunIrradiance{0.0f, 0.0f, 0.0f};
  float cosSunRadius = 1.0f;
  Transform frame;
  SunParams params;
  int threads = 0;

private:
  double perez(const float coefficients[5], double zenith, double cosTheta, double gamma) const;
};

} // namespace LumoTextures
