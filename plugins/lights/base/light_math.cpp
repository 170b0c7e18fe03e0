// The photometric scales, the fixed-vector frame and uniform sphere
// directions.
#include "plugins/lights/base/light_math.h"

#include <cmath>

#include "lumo/interface_ids.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"

namespace LumoTextures {

PhotometricScales photometricScales(LUtils::LumoSequenceData *sd) {
  PhotometricScales s;
  LUtils::PluginInterface *i = sd ? sd->newInterface(LUtils::EXT_SDATA_UNITSINFO) : nullptr;
  if (!i || i->getInterfaceID() != LUtils::EXT_SDATA_UNITSINFO) return s;
  const auto *u = static_cast<const LUtils::SequenceDataUnitsInfo *>(i);
  s.p = float(u->photometricScale);
  s.q = float(u->photometricScale / (u->metersScale * u->metersScale));
  s.meters = float(u->metersScale);
  return s;
}

namespace {

Vector crossRounded(const Vector &a, double bx, double by, double bz) {
  return Vector(float(double(a.y) * bz - double(a.z) * by), float(double(a.z) * bx - double(a.x) * bz),
                float(double(a.x) * by - double(a.y) * bx));
}

Vector normalisedOrZero(const Vector &a) {
  const float len = a.length();
  return len > 0.0f ? a / len : Vector(0.0f, 0.0f, 0.0f);
}

} // namespace

void fixedVectorFrame(const Vector &w, Vector &u, Vector &v) {
  Vector a = crossRounded(w, 0.643782f, 0.98432f, 0.324632f);
  if (dotf(a, a) < 1e-12f) a = crossRounded(w, 0.432902f, 0.43223f, 0.908953f);
  u = normalisedOrZero(a);
  v = normalisedOrZero(crossRounded(w, u.x, u.y, u.z));
}

float spotLightArea(float a, float b) {
  const float pi = float(M_PI);
  const float ha = std::fmin(std::fmax(a, 0.0f), pi) * 0.5f;
  const float hb = std::fmin(std::fmax(b, 0.0f), pi) * 0.5f;
  const float ca = float(std::cos(double(ha))), cb = float(std::cos(double(hb)));
  return (1.0f - (ca + cb) * 0.5f) * 2.0f * pi * pi;
}

Vector uniformSphereDirection(float u1, float u2) {
  const float z = 1.0f - 2.0f * u1;
  const float rr = 1.0f - z * z;
  const float r = rr > 0.0f ? std::sqrt(rr) : 0.0f;
  const float phi = 2.0f * float(M_PI) * u2;
  return Vector(float(r * std::cos(double(phi))), float(r * std::sin(double(phi))), z);
}

} // namespace LumoTextures
