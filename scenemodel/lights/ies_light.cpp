// IESLight: record versions 0.1 to 0.3 and the asset.
#include "scenemodel/lights/ies_light.h"

#include "scenemodel/lights/light_fields.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

void IESLight::Reset() {
  transform.makeIdentity();
  color = LUtils::Color(1.0f, 1.0f, 1.0f);
  shadowColor = LUtils::Color(0.0f, 0.0f, 0.0f);
  filter_color = LUtils::Color(1.0f, 1.0f, 1.0f);
  shadowBias = 0.0f;
  cutoffThreshold = 0.005f;
  photonSubdivs = 8;
  causticSubdivs = 1000;
  shadow_subdivs = 8;
  enabled = shadows = true;
  soft_shadows = false;
  ies_file.clear();
  affectDiffuse = affectSpecular = true;
  intensity = 1.0f;
}

bool IESLight::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 3));
  WriteFields(a, transform, color, shadowColor, filter_color, shadowBias, cutoffThreshold, photonSubdivs,
              causticSubdivs, shadow_subdivs, enabled, shadows, soft_shadows, ies_file, affectDiffuse,
              affectSpecular, intensity);
  return true;
}

bool IESLight::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadLightVersion(a, *this, 3);
  if (minor == 0) return false;
  ReadFields(a, transform, color, shadowColor, filter_color, shadowBias, cutoffThreshold, photonSubdivs,
             causticSubdivs, shadow_subdivs, enabled, shadows, soft_shadows, ies_file);
  if (minor >= 2) ReadFields(a, affectDiffuse, affectSpecular);
  if (minor >= 3) ReadFields(a, intensity);
  return check.Passed(true);
}

bool IESLight::IsEqual(const std::shared_ptr<BaseLight> &other) const {
  return IsSameKind(other) && Members() == static_cast<const IESLight &>(*other).Members();
}

void IESLight::WriteXML(XMLAssetWriter &w, std::wstring url) {
  WriteLightAsset(w, LightAssetUrl(url, GetPluginType()), GetPluginType(),
                  Param("transform", transform),
                  Param("color", color),
                  Param("shadowColor", shadowColor),
                  Param("filter_color", filter_color),
                  Param("shadowBias", shadowBias),
                  Param("cutoffThreshold", cutoffThreshold),
                  Param("intensity", intensity),
                  Param("photonSubdivs", photonSubdivs),
                  Param("causticSubdivs", causticSubdivs),
                  Param("shadow_subdivs", shadow_subdivs),
                  Param("enabled", enabled),
                  Param("shadows", shadows),
                  Param("soft_shadows", soft_shadows),
                  Param("affectDiffuse", affectDiffuse),
                  Param("affectSpecular", affectSpecular),
                  Param("ies_file", ies_file));
}

} // namespace TmkLumoCore
