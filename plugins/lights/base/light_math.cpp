// The photometric scales, the spot area and uniform sphere directions.
#include "plugins/lights/base/light_math.h"

#include <cmath>

#include "lumo/interface_ids.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"

namespace LumoTextures {

// Supplies the numbers behind light units and sampling: scales read from the sequence's units
// information, a spot's area from its cone angles, and sphere directions from two uniform numbers.
// The functions share no state.
PhotometricScales photometricScales(LUtils::LumoSequenceData *sd) {
  PhotometricScales s;
  LUtils::PluginInterface *i = sd ? sd->newInterface(LUtils::EXT_SDATA_UNITSINFO) : nullptr;
  // The identifier is checked before the static cast; without a match the scales stay at 1.
  if (!i || i->getInterfaceID() != LUtils::EXT_SDATA_UNITSINFO) return s;
  const auto *u = static_cast<const LUtils::SequenceDataUnitsInfo *>(i);
  s.p = float(u->photometricScale);
  s.q = float(u->photometricScale / (u->metersScale * u->metersScale));
  s.meters = float(u->metersScale);
  return s;
}

float spotLightArea(float a, float b) {
  const float pi = float(M_PI);
  const float ha = std::fmin(std::fmax(a, 0.0f), pi) * 0.5f;
  const float hb = std::fmin(std::fmax(b, 0.0f), pi) * 0.5f;
  const float ca = float(std::cos(double(ha))), cb = float(std::cos(double(hb)));
  // Two angles of π give cosines of 0 and an area of 2π², about 19.7; two zero angles give 0,
  // which intensityMultiplier turns into a black light for lumens and watts.
  return (1.0f - (ca + cb) * 0.5f) * 2.0f * pi * pi;
}

Vector uniformSphereDirection(float u1, float u2) {
  const float z = 1.0f - 2.0f * u1;
  const float rr = 1.0f - z * z;
  // The test keeps a negative rr, from u1 outside [0, 1], away from the square root. With u1 =
  // 0.25, z is 0.5 and r about 0.866.
  const float r = rr > 0.0f ? std::sqrt(rr) : 0.0f;
  const float phi = 2.0f * float(M_PI) * u2;
  return Vector(float(r * std::cos(double(phi))), float(r * std::sin(double(phi))), z);
}

} // namespace LumoTextures
