// SkyTexture: record with the default sun's copy, copy, comparison, asset.
#include "scenemodel/textures/sky_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/lights/light_family.h"
#include "scenemodel/lights/light_fields.h"
#include "scenemodel/lights/sun_light.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/text/uuid.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

namespace {

const SunLight *AsSun(const std::shared_ptr<BaseLight> &light) { return dynamic_cast<const SunLight *>(light.get()); }

} // namespace

void SkyTexture::Reset() {
  transform.SetKey(LUtils::Transform(1), 0.0);
  sun = DefaultSunLight;
  ResetSunParameters(*this);
  stored_flag = false;
  id = NewUuidString();
}

void SkyTexture::WriteMembers(QuickArchive &a) const {
  std::apply([&a](const auto &...v) { WriteFields(a, v...); }, ValuesOf(*this));
  a.WriteWString(id);
}

void SkyTexture::ReadMembers(QuickArchive &a) {
  std::apply([&a](auto &...v) { ReadFields(a, v...); }, ValuesOf(*this));
  a.ReadWString(id);
}

bool SkyTexture::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 3));
  a.WriteBool(static_cast<bool>(sun));
  // A failed sun record fails the sky, but the rest is still written so the
  // record keeps its layout.
  const bool sunWritten = !sun || sun->Serialize(a);
  WriteMembers(a);
  if (!transform.Serialize(a) || !DefaultSunLight->Serialize(a)) return false;
  const SunLight *s = AsSun(sun);
  a.WriteBool(s && CompareNoCase(s->id, DefaultSunLight->id) == 0);
  return sunWritten;
}

bool SkyTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  Reset();
  if (!check.Passed(true) || VersionMajor(version) != 0) return false;
  const int minor = VersionMinor(version);
  if (minor < 1 || minor > 3) return false;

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
    a.ReadTransform(placement);
    transform.SetKey(placement, 0.0);
    ReadMembers(a);
    return check.Passed(sunRead);
  }

  ReadMembers(a);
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
  if (copy->sun) copy->sun = copy->sun->Clone();
  copy->id = NewUuidString();
  return copy;
}

bool SkyTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const SkyTexture *o = SameKindAs(*this, other);
  if (!o || CompareNoCase(id, o->id) != 0 || !ChildrenEqual(sun, o->sun)) return false;
  return ValuesOf(*this) == ValuesOf(*o) && transform.IsEqual(o->transform);
}

void SkyTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  // A sun places its asset itself and registers it in the writer's sun map.
  if (sun) sun->WriteXML(writer, std::wstring());
  std::wstring sunUrl;
  if (const SunLight *s = AsSun(sun)) {
    auto found = writer.SunUrls().find(s->id);
    if (found != writer.SunUrls().end()) sunUrl = found->second;
  }
  BeginOwnAsset(writer, own, *this);
  writer.WritePluginParam("sun", std::any(sun), sunUrl, "");
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
