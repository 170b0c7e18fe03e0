// SunLight: identity, record versions 0.1 to 0.4, the asset written once per
// writer, and the default sun.
#include "scenemodel/lights/sun_light.h"

#include <cwchar>

#include "scenemodel/lights/light_fields.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/text/uuid.h"

namespace TmkLumoCore {

const wchar_t *const kDefaultSunName = L"Default";
const wchar_t *const kDefaultSunId = L"{D3BE9766-E4AA-418b-81A9-23414A2BA98D}";

// Built from literals only, so it does not depend on another file's statics.
const std::shared_ptr<SunLight> DefaultSunLight = std::make_shared<SunLight>(kDefaultSunName, kDefaultSunId);

SunLight::SunLight(const std::wstring &sunName, const std::wstring &sunId) {
  Reset();
  name = sunName;
  id = sunId;
}

void SunLight::Reset() {
  ResetSunParameters(*this);
  id = NewUuidString();
  name.clear();
  enabled = true;
  invisible = false;
  transform.SetKey(LUtils::Transform(1), 0.0);
}

std::shared_ptr<BaseLight> SunLight::Clone() const {
  auto copy = std::make_shared<SunLight>(*this);
  copy->id = NewUuidString();
  return copy;
}

bool SunLight::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 4));
  WriteFields(a, up_vector, shadowBias, turbidity, water_vapour, intensity_multiplier, size_multiplier,
              photon_radius, photon_emit_distance, ozone, photonSubdivs, causticSubdivs, shadow_subdivs, shadows, id,
              name, enabled, invisible);
  return transform.Serialize(a);
}

bool SunLight::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadLightVersion(a, *this, 4);
  if (minor == 0) return false;
  if (minor < 4) {
    LUtils::Transform single(1);
    ReadFields(a, single);
    transform.SetKey(single, 0.0);
  }
  ReadFields(a, up_vector, shadowBias, turbidity, water_vapour, intensity_multiplier, size_multiplier,
             photon_radius, photon_emit_distance, ozone, photonSubdivs, causticSubdivs, shadow_subdivs, shadows);
  if (minor >= 2) ReadFields(a, id, name);
  if (minor >= 3) ReadFields(a, enabled, invisible);
  if (minor == 4) return check.Passed(ReadNestedRecord(a, transform));
  return check.Passed(true);
}

bool SunLight::IsEqual(const std::shared_ptr<BaseLight> &other) const {
  if (!IsSameKind(other)) return false;
  const SunLight &o = static_cast<const SunLight &>(*other);
  return std::wcscmp(id.c_str(), o.id.c_str()) == 0 && std::wcscmp(name.c_str(), o.name.c_str()) == 0 &&
         Parameters() == o.Parameters();
}

void SunLight::WriteXML(XMLAssetWriter &w, std::wstring) {
  auto &suns = w.SunUrls();
  if (suns.count(id)) return;
  std::wstring url = L"/" + Utf8OrAnsiToWide(GetPluginType());
  if (!suns.empty()) url += std::to_wstring(suns.size());
  suns.emplace(id, url);

  WriteLightAsset(w, url, GetPluginType(),
                  Param("up_vector", up_vector),
                  Param("shadowBias", shadowBias),
                  Param("turbidity", turbidity),
                  Param("water_vapour", water_vapour),
                  Param("intensity_multiplier", intensity_multiplier),
                  Param("size_multiplier", size_multiplier),
                  Param("photon_radius", photon_radius),
                  Param("photon_emit_distance", photon_emit_distance),
                  Param("ozone", ozone),
                  Param("photonSubdivs", photonSubdivs),
                  Param("causticSubdivs", causticSubdivs),
                  Param("shadow_subdivs", shadow_subdivs),
                  Param("enabled", enabled),
                  Param("shadows", shadows),
                  Param("invisible", invisible));
}

} // namespace TmkLumoCore
