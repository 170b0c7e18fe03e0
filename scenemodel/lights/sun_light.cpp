// SunLight: identity, record versions 0.1 to 0.4, the asset written once per
// writer, and the default sun.
#include "scenemodel/lights/sun_light.h"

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
  ResetFields(*this);
  id = NewUuidString();
}

std::shared_ptr<BaseLight> SunLight::Clone() const {
  auto copy = std::make_shared<SunLight>(*this);
  copy->id = NewUuidString();
  return copy;
}

bool SunLight::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 4), *this); }

bool SunLight::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 4);
  Reset();
  if (minor == 0) return false;
  if (minor < 4) {
    // Before 0.4 a single transform comes first.
    LUtils::Transform single(1);
    ReadValues(a, single);
    transform.SetKey(single, 0.0);
  }
  return check.Passed(ReadFields(a, *this, minor));
}

void SunLight::WriteXML(XMLAssetWriter &w, std::wstring) {
  auto &suns = w.SunUrls();
  if (suns.count(id)) return;
  std::wstring url = L"/" + Utf8OrAnsiToWide(GetPluginType());
  if (!suns.empty()) url += std::to_wstring(suns.size());
  suns.emplace(id, url);
  WriteAsset(w, url, *this);
}

} // namespace TmkLumoCore
