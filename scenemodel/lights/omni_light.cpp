// OmniLight: record versions 0.1 to 0.4 and the asset.
#include "scenemodel/lights/omni_light.h"

#include "scenemodel/lights/light_fields.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

void OmniLight::Reset() {
  color = LUtils::Color(1.0f, 1.0f, 1.0f);
  shadowColor = LUtils::Color(0.0f, 0.0f, 0.0f);
  cutoffThreshold = 0.005f;
  shadowBias = decay = 0.0f;
  intensity = 30.0f;
  storedFloat = 1.0f;
  units = 0;
  photonSubdivs = 500;
  causticSubdivs = 1000;
  storedInt = 3;
  enabled = shadows = true;
  shadowSubdivs = 8;
  shadowRadius = 0.0f;
  transform.makeIdentity();
  affectDiffuse = affectSpecular = true;
}

bool OmniLight::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 4));
  WriteFields(a, color, shadowColor, cutoffThreshold, shadowBias, decay, intensity, storedFloat, units,
              photonSubdivs, causticSubdivs, storedInt, enabled, shadows, shadowSubdivs, shadowRadius, transform,
              affectDiffuse, affectSpecular);
  return true;
}

bool OmniLight::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  Reset();
  uint32_t version = 0;
  a.ReadUInt(version);
  if (VersionMajor(version) != 0) return false;
  switch (VersionMinor(version)) {
  case 1:
  case 2:
    ReadFields(a, color, shadowBias, decay, intensity, storedFloat, photonSubdivs, causticSubdivs, storedInt,
               enabled);
    if (VersionMinor(version) == 2) ReadFields(a, shadows, shadowSubdivs, shadowRadius, transform);
    break;
  case 3:
  case 4:
    ReadFields(a, color, shadowColor, cutoffThreshold, shadowBias, decay, intensity, storedFloat, units,
               photonSubdivs, causticSubdivs, storedInt, enabled, shadows, shadowSubdivs, shadowRadius, transform);
    if (VersionMinor(version) == 4) ReadFields(a, affectDiffuse, affectSpecular);
    break;
  default:
    return false;
  }
  return check.Passed(true);
}

bool OmniLight::IsEqual(const std::shared_ptr<BaseLight> &other) const {
  return IsSameKind(other) && Members() == static_cast<const OmniLight &>(*other).Members();
}

void OmniLight::WriteXML(XMLAssetWriter &w, std::wstring url) {
  BeginLightAsset(w, url + L"/" + Utf8OrAnsiToWide(GetPluginType()), GetPluginType());
  w.WriteColorParam("color", color);
  w.WriteColorParam("shadowColor", shadowColor);
  w.WriteFloatParam("cutoffThreshold", cutoffThreshold);
  w.WriteFloatParam("shadowBias", shadowBias);
  w.WriteFloatParam("decay", decay);
  w.WriteFloatParam("intensity", intensity);
  w.WriteFloatParam("shadowRadius", shadowRadius);
  w.WriteIntParam("units", units);
  w.WriteIntParam("photonSubdivs", static_cast<int>(photonSubdivs));
  w.WriteIntParam("causticSubdivs", static_cast<int>(causticSubdivs));
  w.WriteIntParam("shadowSubdivs", static_cast<int>(shadowSubdivs));
  w.WriteBoolParam("enabled", enabled);
  w.WriteBoolParam("shadows", shadows);
  w.WriteBoolParam("affectDiffuse", affectDiffuse);
  w.WriteBoolParam("affectSpecular", affectSpecular);
  w.WriteTransformParam("transform", transform);
  EndLightAsset(w);
}

} // namespace TmkLumoCore
