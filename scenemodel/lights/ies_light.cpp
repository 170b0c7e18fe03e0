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
  Reset();
  uint32_t version = 0;
  a.ReadUInt(version);
  const int minor = VersionMinor(version);
  if (VersionMajor(version) != 0 || minor < 1 || minor > 3) return false;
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
  BeginLightAsset(w, url + L"/" + Utf8OrAnsiToWide(GetPluginType()), GetPluginType());
  w.WriteTransformParam("transform", transform);
  w.WriteColorParam("color", color);
  w.WriteColorParam("shadowColor", shadowColor);
  w.WriteColorParam("filter_color", filter_color);
  w.WriteFloatParam("shadowBias", shadowBias);
  w.WriteFloatParam("cutoffThreshold", cutoffThreshold);
  w.WriteFloatParam("intensity", intensity);
  w.WriteIntParam("photonSubdivs", static_cast<int>(photonSubdivs));
  w.WriteIntParam("causticSubdivs", static_cast<int>(causticSubdivs));
  w.WriteIntParam("shadow_subdivs", static_cast<int>(shadow_subdivs));
  w.WriteBoolParam("enabled", enabled);
  w.WriteBoolParam("shadows", shadows);
  w.WriteBoolParam("soft_shadows", soft_shadows);
  w.WriteBoolParam("affectDiffuse", affectDiffuse);
  w.WriteBoolParam("affectSpecular", affectSpecular);
  w.WriteStringParam("ies_file", ies_file);
  EndLightAsset(w);
}

} // namespace TmkLumoCore
