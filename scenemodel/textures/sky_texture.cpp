// SkyTexture: record with the default sun's copy, copy, asset.
#include "scenemodel/textures/sky_texture.h"

#include "scenemodel/lights/sun_light.h"
#include "scenemodel/text/uuid.h"

namespace TmkLumoCore {

namespace {

const SunLight *AsSun(const std::shared_ptr<BaseLight> &light) { return dynamic_cast<const SunLight *>(light.get()); }

} // namespace

void SkySunKind::Asset(XMLAssetWriter &w, const Member &sun, const std::wstring &) {
  // A sun places its asset itself and registers it in the writer's sun map.
  if (sun) sun->WriteXML(w, std::wstring());
}

void SkySunKind::Param(XMLAssetWriter &w, const char *name, const Member &sun, const std::wstring &) {
  std::wstring sunUrl;
  if (const SunLight *s = AsSun(sun)) {
    auto found = w.SunUrls().find(s->id);
    if (found != w.SunUrls().end()) sunUrl = found->second;
  }
  w.WritePluginParam(name, std::any(sun), sunUrl, "");
}

void SkyTexture::Reset() {
  ResetFields(*this);
  sun = DefaultSunLight;
  id = NewUuidString();
}

bool SkyTexture::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 3));
  a.WriteBool(static_cast<bool>(sun));
  // A failed sun record fails the sky, but the rest is still written so the
  // record keeps its layout.
  const bool sunWritten = !sun || sun->Serialize(a);
  WriteFields(a, *this);
  if (!transform.Serialize(a) || !DefaultSunLight->Serialize(a)) return false;
  const SunLight *s = AsSun(sun);
  a.WriteBool(s && CompareNoCase(s->id, DefaultSunLight->id) == 0);
  return sunWritten;
}

bool SkyTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 3);
  Reset();
  if (minor == 0) return false;

  bool hasSun = false;
  a.ReadBool(hasSun);
  bool sunRead = true;
  if (hasSun) {
    std::shared_ptr<BaseLight> made = CreateLight(LightKind::Sun);
    if (!made) return false;
    sun = made;
    sunRead = ReadNestedRecord(a, *made);
  }
  if (minor == 1) return check.Passed(sunRead);
  if (minor == 2) {
    LUtils::Transform placement(1);
    ReadValues(a, placement);
    transform.SetKey(placement, 0.0);
    ReadFields(a, *this, minor);
    return check.Passed(sunRead);
  }

  ReadFields(a, *this, minor);
  if (!transform.Deserialize(a)) return false;
  // The default sun is live and shared: its copy is read aside and taken
  // over only when the whole record has been read.
  SunLight defaultCopy;
  if (!ReadNestedRecord(a, defaultCopy)) return false;
  bool isDefault = false;
  a.ReadBool(isDefault);
  if (!check.Passed(sunRead)) return false;
  *DefaultSunLight = defaultCopy;
  if (isDefault) sun = DefaultSunLight;
  return true;
}

std::shared_ptr<BaseTexture> SkyTexture::Clone() const {
  auto copy = std::make_shared<SkyTexture>(*this);
  CloneChildren(*copy);
  copy->id = NewUuidString();
  return copy;
}

void SkyTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
