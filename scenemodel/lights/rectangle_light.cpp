// RectangleLight: record versions 0.1 to 0.4 and the asset.
#include "scenemodel/lights/rectangle_light.h"

#include "scenemodel/lights/light_fields.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

void RectangleLight::Reset() {
  color = LUtils::Color(1.0f, 1.0f, 1.0f);
  shadowColor = LUtils::Color(0.0f, 0.0f, 0.0f);
  cutoffThreshold = 0.005f;
  shadowBias = 0.0f;
  intensity = 30.0f;
  storedFloat = 1.0f;
  units = 0;
  subdivs = 8;
  causticSubdivs = 1000;
  photonSubdivs = 500;
  storedInt = 3;
  doubleSided = invisible = lightPortal = noDecay = false;
  enabled = true;
  storeWithIrradianceMap = false;
  ignoreLightNormals = shadows = true;
  transform.makeIdentity();
  u_size = v_size = 1.0f;
  affectDiffuse = affectSpecular = affectReflections = true;
}

bool RectangleLight::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 4));
  WriteFields(a, color, shadowColor, cutoffThreshold, shadowBias, intensity, storedFloat, units, subdivs,
              causticSubdivs, photonSubdivs, storedInt, doubleSided, invisible, lightPortal, noDecay, enabled,
              storeWithIrradianceMap, ignoreLightNormals, shadows, transform, u_size, v_size, affectDiffuse,
              affectSpecular, affectReflections);
  return true;
}

bool RectangleLight::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  Reset();
  uint32_t version = 0;
  a.ReadUInt(version);
  if (VersionMajor(version) != 0) return false;
  switch (VersionMinor(version)) {
  case 1:
  case 2:
    ReadFields(a, color, shadowBias, intensity, storedFloat, subdivs, causticSubdivs, photonSubdivs, storedInt,
               doubleSided, invisible, lightPortal, noDecay, enabled, storeWithIrradianceMap, ignoreLightNormals);
    if (VersionMinor(version) == 2) ReadFields(a, shadows, transform, u_size, v_size);
    break;
  case 3:
  case 4:
    ReadFields(a, color, shadowColor, cutoffThreshold, shadowBias, intensity, storedFloat, units, subdivs,
               causticSubdivs, photonSubdivs, storedInt, doubleSided, invisible, lightPortal, noDecay, enabled,
               storeWithIrradianceMap, ignoreLightNormals, shadows, transform, u_size, v_size);
    if (VersionMinor(version) == 4) ReadFields(a, affectDiffuse, affectSpecular, affectReflections);
    break;
  default:
    return false;
  }
  return check.Passed(true);
}

bool RectangleLight::IsEqual(const std::shared_ptr<BaseLight> &other) const {
  return IsSameKind(other) && Members() == static_cast<const RectangleLight &>(*other).Members();
}

void RectangleLight::WriteXML(XMLAssetWriter &w, std::wstring url) {
  BeginLightAsset(w, url + L"/" + Utf8OrAnsiToWide(GetPluginType()), GetPluginType());
  w.WriteColorParam("color", color);
  w.WriteColorParam("shadowColor", shadowColor);
  w.WriteFloatParam("cutoffThreshold", cutoffThreshold);
  w.WriteFloatParam("shadowBias", shadowBias);
  w.WriteFloatParam("intensity", intensity);
  w.WriteFloatParam("u_size", u_size);
  w.WriteFloatParam("v_size", v_size);
  w.WriteIntParam("units", units);
  w.WriteIntParam("photonSubdivs", static_cast<int>(photonSubdivs));
  w.WriteIntParam("causticSubdivs", static_cast<int>(causticSubdivs));
  w.WriteIntParam("subdivs", static_cast<int>(subdivs));
  w.WriteBoolParam("enabled", enabled);
  w.WriteBoolParam("doubleSided", doubleSided);
  w.WriteBoolParam("invisible", invisible);
  w.WriteBoolParam("lightPortal", lightPortal);
  w.WriteBoolParam("noDecay", noDecay);
  w.WriteBoolParam("storeWithIrradianceMap", storeWithIrradianceMap);
  w.WriteBoolParam("ignoreLightNormals", ignoreLightNormals);
  w.WriteBoolParam("shadows", shadows);
  w.WriteBoolParam("affectDiffuse", affectDiffuse);
  w.WriteBoolParam("affectSpecular", affectSpecular);
  w.WriteBoolParam("affectReflections", affectReflections);
  w.WriteTransformParam("transform", transform);
  EndLightAsset(w);
}

} // namespace TmkLumoCore
