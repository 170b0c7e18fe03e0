// Answers the sun and sky model's values for the Python checks, one request
// a line on standard input:
//   sky T theta_s dx dy dz       the sky (no disc) for up (0, 0, 1) and the
//                                sun at (0, sin theta_s, cos theta_s)
//   zenith T theta_s             Yz xz yz of that model
//   sun theta_s T ozone radius_km water   radiance, then irradiance
//   solar | cmf                  the shipped tables, one row a line
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "plugins/lights/sunsky/sun_sky_model.h"
#include "plugins/lights/sunsky/sun_tables.h"

using namespace LumoTextures;

namespace {

SunSkyModel modelFor(double T, double thetaS) {
  SunParams p;
  p.turbidity = float(T);
  p.upDirection = Vector(0.0f, 0.0f, 1.0f);
  p.sunDirection = Vector(0.0f, float(std::sin(thetaS)), float(std::cos(thetaS)));
  SunSkyModel m;
  m.build(p, 1);
  return m;
}

} // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "sky") {
      double T, t, x, y, z;
      in >> T >> t >> x >> y >> z;
      const Color c = modelFor(T, t).skyColor(Vector(float(x), float(y), float(z)), 0.0f, 0);
      std::printf("%.9g %.9g %.9g\n", c.r, c.g, c.b);
    } else if (op == "zenith") {
      double T, t;
      in >> T >> t;
      const SunSkyModel m = modelFor(T, t);
      std::printf("%.9g %.9g %.9g\n", m.zenithY, m.zenithX, m.zenithYc);
    } else if (op == "sun") {
      double t, T, ozone, radius, water;
      in >> t >> T >> ozone >> radius >> water;
      Color radiance, irradiance;
      computeSunColor(radiance, &irradiance, float(t), float(T), float(ozone), radius, float(water));
      std::printf("%.9g %.9g %.9g %.9g %.9g %.9g\n", radiance.r, radiance.g, radiance.b, irradiance.r, irradiance.g,
                  irradiance.b);
    } else if (op == "solar") {
      for (int i = 0; i < solarSampleCount; i++) std::printf("%.9g %.9g\n", solarWavenumbers[i], solarIrradiance[i]);
    } else if (op == "cmf") {
      for (int i = 0; i < cmfCount; i++) std::printf("%.9g %.9g %.9g\n", cmfX[i], cmfY[i], cmfZ[i]);
    } else {
      std::printf("?\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
