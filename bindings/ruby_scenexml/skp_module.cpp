// SkpModule: the stored settings record and old_deserialize /
// serialize_to_xml.
#include "bindings/ruby_scenexml/skp_module.h"

#include <sstream>

#include "bindings/ruby_scenexml/ruby_bytes.h"
#include "bindings/ruby_scenexml/ruby_calls.h"
#include "bindings/ruby_scenexml/ruby_values.h"
#include "bindings/ruby_scenexml/scene_upgrade.h"
#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/lights/sun_light.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/sky_texture.h"
#include "scenemodel/xml/xml_asset_writer.h"

namespace TmkLumoCore {

namespace {

constexpr int kFirstMinor = 1, kLastMinor = 6;
// The minors that hold the scene materials, the default sun, the sky, and
// those of scenes kept before materials lived on host materials.
bool HoldsMaterials(int minor) { return minor >= 2; }
bool HoldsSun(int minor) { return minor == 3 || minor == 4; }
bool HoldsSky(int minor) { return minor == 4; }
bool OffersUpgrade(int minor) { return minor <= 5; }

} // namespace

SkpModule &SkpModule::GetInstance() {
  static SkpModule *instance = new SkpModule();
  return *instance;
}

bool SkpModule::Serialize(QuickArchive &) { return false; }

bool SkpModule::Deserialize(QuickArchive &archive) {
  uint32_t word = 0;
  archive.ReadUInt(word);
  options_.Reset();
  const int minor = VersionMinor(word);
  if (archive.Overrun() || VersionMajor(word) != 0 || minor < kFirstMinor || minor > kLastMinor) return false;
  // The materials read take their unique names from the collection itself,
  // and a sky record loads the default sun in place, so the read goes into
  // the live objects; what they held is put back when any part fails.
  const auto materials = SceneMaterials::GetInstance();
  SceneMaterials::Contents keptMaterials = materials->Snapshot();
  const SunLight keptSun = *DefaultSunLight;
  if (!ReadParts(archive, minor)) {
    options_.Reset();
    materials->Restore(std::move(keptMaterials));
    *DefaultSunLight = keptSun;
    return false;
  }
  if (OffersUpgrade(minor)) promptSceneUpgrade();
  return true;
}

bool SkpModule::ReadParts(QuickArchive &archive, int minor) {
  if (!options_.Deserialize(archive)) return false;
  if (HoldsMaterials(minor) && !SceneMaterials::GetInstance()->Deserialize(archive)) return false;
  if (HoldsSun(minor)) {
    const std::wstring id = DefaultSunLight->id, name = DefaultSunLight->name;
    if (!DefaultSunLight->Deserialize(archive)) return false;
    DefaultSunLight->id = id;
    DefaultSunLight->name = name;
  }
  if (HoldsSky(minor)) {
    SkyTexture sky;
    if (!sky.Deserialize(archive)) return false;
  }
  return true;
}

VALUE OldDeserialize(VALUE entity) {
  if (!RTEST(entity)) return Qnil;
  const RubyValueHolder model(entity);
  RubyValueHolder stored;
  if (!GetAttribute(model, GuidValue(), SerialDataKeyValue(), stored)) return Qfalse;
  QuickArchive archive(1);
  if (!RubyBytesToArchive(stored.Get(), archive)) return Qfalse;
  return SkpModule::GetInstance().Deserialize(archive) ? Qtrue : Qfalse;
}

VALUE SerializeToXml() {
  std::wostringstream text;
  XMLAssetWriter writer(text);
  writer.BeginAssets();
  SkpModule::GetInstance().Options().WriteXML(writer, std::wstring());
  writer.EndAssets();
  return WideToRubyString(text.str());
}

} // namespace TmkLumoCore
