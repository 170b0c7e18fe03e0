// Glass_BRDF: record, copy, comparison and asset.
#include "scenemodel/brdfs/glass_brdf.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

void Glass_BRDF::Reset() {
  ResetBase();
  color = LUtils::Color(1.0f);
  transparency = LUtils::Color(0.0f);
  fog_color = LUtils::Color(1.0f);
  translucency = LUtils::Color(1.0f);
  ior = extra_float = 1.55f;
  cutoff = 0.001f;
  fog_color_mult = glossiness = 1.0f;
  color_tex_mult = transparency_tex_mult = glossiness_tex_mult = ior_tex_mult = translucency_tex_mult = 1.0f;
  thickness = 1000.0f;
  scatter_coeff = 0.0f;
  scatter_direction = 1.0f;
  subdivs = 8;
  extra_int = 5;
  affect_shadows = affect_alpha = translucency_on = 0;
  color_tex.reset();
  transparency_tex.reset();
  glossiness_tex.reset();
  ior_texture.reset();
  translucency_tex.reset();
}

bool Glass_BRDF::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 6));
  a.WriteColor(color);
  a.WriteColor(fog_color);
  a.WriteFloat(ior);
  a.WriteFloat(extra_float);
  a.WriteFloat(cutoff);
  a.WriteFloat(fog_color_mult);
  a.WriteFloat(glossiness);
  a.WriteInt(extra_int);
  a.WriteInt(subdivs);
  a.WriteInt(affect_shadows);
  a.WriteInt(affect_alpha);
  a.WriteFloat(color_tex_mult);
  a.WriteFloat(glossiness_tex_mult);
  a.WriteFloat(ior_tex_mult);
  a.WriteInt(translucency_on);
  a.WriteFloat(thickness);
  a.WriteFloat(scatter_coeff);
  a.WriteFloat(scatter_direction);
  a.WriteFloat(translucency_tex_mult);
  a.WriteColor(translucency);
  if (!WriteChildSlot(a, color_tex) || !WriteChildSlot(a, glossiness_tex) || !WriteChildSlot(a, ior_texture) ||
      !WriteChildSlot(a, translucency_tex))
    return false;
  a.WriteColor(transparency);
  a.WriteFloat(transparency_tex_mult);
  if (!WriteChildSlot(a, transparency_tex)) return false;
  return Base_BRDF::Serialize(a);
}

bool Glass_BRDF::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  // Only the base part: an older record leaves the fields it lacks as they were.
  ResetBase();
  const int minor = VersionMinor(version);
  if (VersionMajor(version) != 0 || minor < 1 || minor > 6) return false;

  a.ReadColor(color);
  a.ReadColor(fog_color);
  a.ReadFloat(ior);
  a.ReadFloat(extra_float);
  a.ReadFloat(cutoff);
  a.ReadFloat(fog_color_mult);
  a.ReadFloat(glossiness);
  a.ReadInt(extra_int);
  a.ReadInt(subdivs);
  a.ReadInt(affect_shadows);
  a.ReadInt(affect_alpha);
  if (minor == 1) return check.Passed(true);

  // Minors 2 to 4 hold the transparency multiplier and texture where minor 5
  // on holds the colour's.
  a.ReadFloat(minor <= 4 ? transparency_tex_mult : color_tex_mult);
  a.ReadFloat(glossiness_tex_mult);
  a.ReadFloat(ior_tex_mult);
  if (minor == 2 || minor == 3) {
    ReadTexturePath(a, transparency_tex);
    ReadTexturePath(a, glossiness_tex);
    ReadTexturePath(a, ior_texture);
    if (minor == 2) return check.Passed(true);
  }
  a.ReadInt(translucency_on);
  a.ReadFloat(thickness);
  a.ReadFloat(scatter_coeff);
  a.ReadFloat(scatter_direction);
  a.ReadFloat(translucency_tex_mult);
  a.ReadColor(translucency);
  if (minor == 3) {
    ReadTexturePath(a, translucency_tex);
    return check.Passed(true);
  }
  if (!ReadTextureSlot(a, minor == 4 ? transparency_tex : color_tex) || !ReadTextureSlot(a, glossiness_tex) ||
      !ReadTextureSlot(a, ior_texture) || !ReadTextureSlot(a, translucency_tex))
    return false;
  if (minor == 4) return check.Passed(true);
  a.ReadColor(transparency);
  a.ReadFloat(transparency_tex_mult);
  if (!ReadTextureSlot(a, transparency_tex)) return false;
  if (minor == 5) return check.Passed(true);
  return check.Passed(Base_BRDF::Deserialize(a));
}

std::shared_ptr<Base_BRDF> Glass_BRDF::Clone() const {
  auto copy = std::make_shared<Glass_BRDF>(*this);
  CloneChildren(copy->color_tex, copy->transparency_tex, copy->glossiness_tex,
                copy->ior_texture, copy->translucency_tex);
  return copy;
}

bool Glass_BRDF::IsEqual(const std::shared_ptr<Base_BRDF> &other) const {
  const Glass_BRDF *o = SameKindAs(*this, other);
  return o && ChildrenEqual(color_tex, o->color_tex) && ChildrenEqual(transparency_tex, o->transparency_tex) &&
         ChildrenEqual(glossiness_tex, o->glossiness_tex) && ChildrenEqual(ior_texture, o->ior_texture) &&
         ChildrenEqual(translucency_tex, o->translucency_tex) && color == o->color &&
         transparency == o->transparency && fog_color == o->fog_color && translucency == o->translucency &&
         ior == o->ior && extra_float == o->extra_float && cutoff == o->cutoff &&
         fog_color_mult == o->fog_color_mult && glossiness == o->glossiness && color_tex_mult == o->color_tex_mult &&
         transparency_tex_mult == o->transparency_tex_mult && glossiness_tex_mult == o->glossiness_tex_mult &&
         ior_tex_mult == o->ior_tex_mult && translucency_tex_mult == o->translucency_tex_mult &&
         thickness == o->thickness && scatter_coeff == o->scatter_coeff &&
         scatter_direction == o->scatter_direction && subdivs == o->subdivs && extra_int == o->extra_int &&
         affect_shadows == o->affect_shadows && affect_alpha == o->affect_alpha &&
         translucency_on == o->translucency_on;
}

void Glass_BRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = AssetUrl(url);
  WriteChildAsset(writer, transparency_tex, own, L"transparency_texture");
  WriteChildAsset(writer, color_tex, own, L"color_texture");
  WriteChildAsset(writer, glossiness_tex, own, L"glossy_texture");
  WriteChildAsset(writer, ior_texture, own, L"ior_texture");
  WriteChildAsset(writer, translucency_tex, own, L"translucency_texture");
  BeginOwnAsset(writer, own, *this);
  writer.WriteColorParam("color", color);
  writer.WriteColorParam("transparency", transparency);
  writer.WriteColorParam("fog_color", fog_color);
  writer.WriteColorParam("translucency", translucency);
  writer.WriteBoolParam("affect_shadows", affect_shadows != 0);
  writer.WriteBoolParam("affect_alpha", affect_alpha != 0);
  writer.WriteBoolParam("translucency_on", translucency_on != 0);
  writer.WriteFloatParam("ior", ior);
  writer.WriteFloatParam("fog_color_mult", fog_color_mult);
  writer.WriteFloatParam("glossiness", glossiness);
  writer.WriteFloatParam("glossiness_tex_mult", glossiness_tex_mult);
  writer.WriteFloatParam("ior_tex_mult", ior_tex_mult);
  writer.WriteFloatParam("translucency_tex_mult", translucency_tex_mult);
  writer.WriteFloatParam("scatter_coeff", scatter_coeff);
  writer.WriteFloatParam("scatter_direction", scatter_direction);
  writer.WriteFloatParam("thickness", thickness);
  writer.WriteFloatParam("transparency_tex_mult", transparency_tex_mult);
  writer.WriteFloatParam("cutoff", cutoff);
  writer.WriteFloatParam("color_tex_mult", color_tex_mult);
  writer.WriteIntParam("subdivs", subdivs);
  WriteChildReference(writer, "transparency_tex", transparency_tex, own, L"transparency_texture");
  WriteChildReference(writer, "color_tex", color_tex, own, L"color_texture");
  WriteChildReference(writer, "glossiness_tex", glossiness_tex, own, L"glossy_texture");
  WriteChildReference(writer, "ior_texture", ior_texture, own, L"ior_texture");
  WriteChildReference(writer, "translucency_tex", translucency_tex, own, L"translucency_texture");
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
