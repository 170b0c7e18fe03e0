// Light_BRDF: record, copy, comparison and asset.
#include "scenemodel/brdfs/light_brdf.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

void Light_BRDF::Reset() {
  ResetBase();
  color = LUtils::Color(1.0f);
  transparency = LUtils::Color(0.0f);
  intensity = extra_float = transparency_tex_mult = color_tex_mult = 1.0f;
  transparency_tex.reset();
  color_tex.reset();
  doubleSided = 1;
}

bool Light_BRDF::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 5));
  a.WriteColor(color);
  a.WriteColor(transparency);
  a.WriteFloat(intensity);
  a.WriteFloat(extra_float);
  a.WriteFloat(color_tex_mult);
  a.WriteFloat(transparency_tex_mult);
  if (!WriteChildSlot(a, color_tex) || !WriteChildSlot(a, transparency_tex)) return false;
  Base_BRDF::Serialize(a);
  a.WriteInt(doubleSided);
  return true;
}

bool Light_BRDF::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  Reset();
  const int minor = VersionMinor(version);
  if (VersionMajor(version) != 0 || minor < 1 || minor > 5) return false;
  a.ReadColor(color);
  if (minor == 1) {
    a.ReadFloat(intensity);
    a.ReadFloat(transparency_tex_mult);
    ReadTexturePath(a, transparency_tex);
    return check.Passed(true);
  }
  a.ReadColor(transparency);
  a.ReadFloat(intensity);
  a.ReadFloat(extra_float);
  a.ReadFloat(color_tex_mult);
  a.ReadFloat(transparency_tex_mult);
  if (minor == 2) {
    ReadTexturePath(a, color_tex);
    ReadTexturePath(a, transparency_tex);
    return check.Passed(true);
  }
  if (!ReadTextureSlot(a, color_tex) || !ReadTextureSlot(a, transparency_tex)) return false;
  if (minor == 3) return check.Passed(true);
  if (!Base_BRDF::Deserialize(a)) return false;
  if (minor == 5) a.ReadInt(doubleSided);
  return check.Passed(true);
}

std::shared_ptr<Base_BRDF> Light_BRDF::Clone() const {
  auto copy = std::make_shared<Light_BRDF>(*this);
  CloneChildren(copy->transparency_tex, copy->color_tex);
  return copy;
}

bool Light_BRDF::IsEqual(const std::shared_ptr<Base_BRDF> &other) const {
  const Light_BRDF *o = SameKindAs(*this, other);
  return o && ChildrenEqual(transparency_tex, o->transparency_tex) && ChildrenEqual(color_tex, o->color_tex) &&
         color == o->color && transparency == o->transparency && intensity == o->intensity &&
         extra_float == o->extra_float && transparency_tex_mult == o->transparency_tex_mult &&
         color_tex_mult == o->color_tex_mult && doubleSided == o->doubleSided;
}

void Light_BRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = AssetUrl(url);
  WriteChildAsset(writer, color_tex, own, L"color_texture");
  WriteChildAsset(writer, transparency_tex, own, L"transp_texture");
  BeginOwnAsset(writer, own, *this);
  writer.WriteColorParam("color", color);
  writer.WriteColorParam("transparency", transparency);
  writer.WriteFloatParam("intensity", intensity);
  writer.WriteFloatParam("transparency_tex_mult", transparency_tex_mult);
  writer.WriteFloatParam("color_tex_mult", color_tex_mult);
  writer.WriteBoolParam("doubleSided", doubleSided != 0);
  WriteChildReference(writer, "color_tex", color_tex, own, L"color_texture");
  WriteChildReference(writer, "transparency_tex", transparency_tex, own, L"transp_texture");
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
