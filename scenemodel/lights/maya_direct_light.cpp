// MayaDirectLight: record versions 0.1 to 0.4 and the asset.
#include "scenemodel/lights/maya_direct_light.h"

#include "scenemodel/lights/light_fields.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

void MayaDirectLight::Reset() {
  color = LUtils::Color(1.0f, 1.0f, 1.0f);
  shadowColor = LUtils::Color(0.0f, 0.0f, 0.0f);
  shadowBias = 0.0f;
  storedFloatA = storedFloatB = 1.0f;
  causticSubdivs = 1000;
  photonSubdivs = 500;
  storedInt = 3;
  enabled = shadows = true;
  shadowSubdivs = 8;
  shadowRadius = 0.0f;
  transform.SetKey(LUtils::Transform(1), 0.0);
}

bool MayaDirectLight::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 4));
  WriteFields(a, color, shadowColor, shadowBias, storedFloatA, storedFloatB, causticSubdivs, photonSubdivs,
              storedInt, enabled, shadows, shadowSubdivs, shadowRadius);
  return transform.Serialize(a);
}

bool MayaDirectLight::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadLightVersion(a, *this, 4);
  if (minor == 0) return false;
  if (minor == 4) {
    ReadFields(a, color, shadowColor, shadowBias, storedFloatA, storedFloatB, causticSubdivs, photonSubdivs,
               storedInt, enabled, shadows, shadowSubdivs, shadowRadius);
    return check.Passed(ReadNestedRecord(a, transform));
  }
  ReadFields(a, color, shadowBias, storedFloatA, storedFloatB, causticSubdivs, photonSubdivs, storedInt, enabled);
  if (minor == 1) return check.Passed(true);
  ReadFields(a, shadows, shadowSubdivs, shadowRadius);
  if (minor == 3) return check.Passed(ReadNestedRecord(a, transform));
  LUtils::Transform single(1);
  ReadFields(a, single);
  transform.SetKey(single, 0.0);
  return check.Passed(true);
}

bool MayaDirectLight::IsEqual(const std::shared_ptr<BaseLight> &other) const {
  return IsSameKind(other) && Compared() == static_cast<const MayaDirectLight &>(*other).Compared();
}

void MayaDirectLight::WriteXML(XMLAssetWriter &w, std::wstring url) {
  WriteLightAsset(w, LightAssetUrl(url, GetPluginType()), GetPluginType(),
                  Param("color", color),
                  Param("shadowColor", shadowColor),
                  Param("shadowBias", shadowBias),
                  Param("shadowRadius", shadowRadius),
                  Param("causticSubdivs", causticSubdivs),
                  Param("photonSubdivs", photonSubdivs),
                  Param("shadowSubdivs", shadowSubdivs),
                  Param("enabled", enabled),
                  Param("shadows", shadows));
}

} // namespace TmkLumoCore
