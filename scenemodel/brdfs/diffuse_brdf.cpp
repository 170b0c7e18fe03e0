// Diffuse_BRDF: record, copy, comparison and asset.
#include "scenemodel/brdfs/diffuse_brdf.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

void Diffuse_BRDF::Reset() {
  ResetBase();
  color = LUtils::Color(0.5f);
  transparency = LUtils::Color(0.0f);
  color_tex_mult = transparency_tex_mult = 1.0f;
  color_tex.reset();
  transparency_tex.reset();
}

bool Diffuse_BRDF::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 3));
  a.WriteColor(color);
  a.WriteColor(transparency);
  a.WriteFloat(color_tex_mult);
  a.WriteFloat(transparency_tex_mult);
  if (!WriteChildSlot(a, color_tex) || !WriteChildSlot(a, transparency_tex)) return false;
  return Base_BRDF::Serialize(a);
}

bool Diffuse_BRDF::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  Reset();
  const int minor = VersionMinor(version);
  if (VersionMajor(version) != 0 || minor < 1 || minor > 3) return false;
  a.ReadColor(color);
  a.ReadColor(transparency);
  a.ReadFloat(color_tex_mult);
  a.ReadFloat(transparency_tex_mult);
  if (minor == 1) {
    ReadTexturePath(a, color_tex);
    ReadTexturePath(a, transparency_tex);
    return check.Passed(true);
  }
  if (!ReadTextureSlot(a, color_tex) || !ReadTextureSlot(a, transparency_tex)) return false;
  if (minor == 2) return check.Passed(true);
  return check.Passed(Base_BRDF::Deserialize(a));
}

std::shared_ptr<Base_BRDF> Diffuse_BRDF::Clone() const {
  auto copy = std::make_shared<Diffuse_BRDF>(*this);
  CloneChildren(copy->color_tex, copy->transparency_tex);
  return copy;
}

bool Diffuse_BRDF::IsEqual(const std::shared_ptr<Base_BRDF> &other) const {
  const Diffuse_BRDF *o = SameKindAs(*this, other);
  return o && ChildrenEqual(color_tex, o->color_tex) && ChildrenEqual(transparency_tex, o->transparency_tex) &&
         color == o->color && transparency == o->transparency && color_tex_mult == o->color_tex_mult &&
         transparency_tex_mult == o->transparency_tex_mult;
}

void Diffuse_BRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = AssetUrl(url);
  WriteChildAsset(writer, color_tex, own, L"color_texture");
  WriteChildAsset(writer, transparency_tex, own, L"transparency_texture");
  BeginOwnAsset(writer, own, *this);
  writer.WriteColorParam("color", color);
  writer.WriteColorParam("transparency", transparency);
  writer.WriteFloatParam("color_tex_mult", color_tex_mult);
  writer.WriteFloatParam("transparency_tex_mult", transparency_tex_mult);
  WriteChildReference(writer, "color_tex", color_tex, own, L"color_texture");
  WriteChildReference(writer, "transparency_tex", transparency_tex, own, L"transparency_texture");
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
