// SphereLight: record versions 0.1 and 0.2.
#include "scenemodel/lights/sphere_light.h"

#include "scenemodel/lights/light_fields.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"

namespace TmkLumoCore {

void SphereLight::Reset() {
  transform.makeIdentity();
  color = LUtils::Color(1.0f, 1.0f, 1.0f);
  shadowColor = LUtils::Color(0.0f, 0.0f, 0.0f);
  shadowBias = 0.0f;
  cutoffThreshold = 0.005f;
  intensity = radius = 1.0f;
  photonSubdivs = 500;
  causticSubdivs = 1000;
  units = 0;
  shadowSubdivs = 8;
  enabled = shadows = true;
  invisible = noDecay = storeWithIrradianceMap = false;
  affectDiffuse = affectSpecular = affectReflections = true;
}

bool SphereLight::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 2));
  WriteFields(a, transform, color, shadowColor, shadowBias, cutoffThreshold, intensity, radius, photonSubdivs,
              causticSubdivs, units, shadowSubdivs, enabled, shadows, invisible, noDecay, storeWithIrradianceMap,
              affectDiffuse, affectSpecular, affectReflections);
  return true;
}

bool SphereLight::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadLightVersion(a, *this, 2);
  if (minor == 0) return false;
  ReadFields(a, transform, color, shadowColor, shadowBias, cutoffThreshold, intensity, radius, photonSubdivs,
             causticSubdivs, units, shadowSubdivs, enabled, shadows, invisible, noDecay, storeWithIrradianceMap);
  if (minor == 2) ReadFields(a, affectDiffuse, affectSpecular, affectReflections);
  return check.Passed(true);
}

bool SphereLight::IsEqual(const std::shared_ptr<BaseLight> &other) const {
  return IsSameKind(other) && Members() == static_cast<const SphereLight &>(*other).Members();
}

} // namespace TmkLumoCore
