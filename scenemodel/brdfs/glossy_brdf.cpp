// Phong_BRDF and Blinn_BRDF: record, copy, comparison and asset.
#include "scenemodel/brdfs/glossy_brdf.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/brdfs/reflection_texture.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

void GlossyBRDF::Reset() {
  ResetBase();
  color = reflection = LUtils::Color(1.0f);
  hilightGlossiness = reflectionGlossiness = 1.0f;
  cutoff = 0.01f;
  hilightGlossiness_tex_mult = reflectionGlossiness_tex_mult = color_tex_mult = reflection_tex_mult = 1.0f;
  anisotropy = anisotropy_rotation = 0.0f;
  subdivs = 8;
  extra_int = 5;
  back_side = 0;
  hilightGlossiness_tex.reset();
  reflectionGlossiness_tex.reset();
  color_tex.reset();
  reflection_tex = NewDefaultFresnel();
}

bool GlossyBRDF::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 6));
  a.WriteColor(color);
  a.WriteColor(reflection);
  a.WriteFloat(hilightGlossiness);
  a.WriteFloat(reflectionGlossiness);
  a.WriteFloat(cutoff);
  a.WriteInt(subdivs);
  a.WriteInt(back_side);
  a.WriteInt(extra_int);
  a.WriteFloat(color_tex_mult);
  a.WriteFloat(hilightGlossiness_tex_mult);
  a.WriteFloat(reflectionGlossiness_tex_mult);
  a.WriteFloat(reflection_tex_mult);
  if (!WriteChildSlot(a, color_tex) || !WriteChildSlot(a, hilightGlossiness_tex) ||
      !WriteChildSlot(a, reflectionGlossiness_tex) || !WriteChildSlot(a, reflection_tex))
    return false;
  a.WriteFloat(anisotropy);
  a.WriteFloat(anisotropy_rotation);
  return Base_BRDF::Serialize(a);
}

bool GlossyBRDF::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  Reset();
  const int minor = VersionMinor(version);
  if (VersionMajor(version) != 0 || minor < 1 || minor > 6) return false;
  reflection_tex.reset();

  a.ReadColor(color);
  a.ReadColor(reflection);
  a.ReadFloat(hilightGlossiness);
  a.ReadFloat(reflectionGlossiness);
  if (minor == 6) {
    a.ReadFloat(cutoff);
    a.ReadInt(subdivs);
    a.ReadInt(back_side);
    a.ReadInt(extra_int);
    a.ReadFloat(color_tex_mult);
    a.ReadFloat(hilightGlossiness_tex_mult);
    a.ReadFloat(reflectionGlossiness_tex_mult);
    a.ReadFloat(reflection_tex_mult);
    if (!ReadTextureSlot(a, color_tex) || !ReadTextureSlot(a, hilightGlossiness_tex) ||
        !ReadTextureSlot(a, reflectionGlossiness_tex) || !ReadTextureSlot(a, reflection_tex))
      return false;
    a.ReadFloat(anisotropy);
    a.ReadFloat(anisotropy_rotation);
    return check.Passed(Base_BRDF::Deserialize(a));
  }

  float fresnelIor = 0.0f;
  int fresnelSwitch = 0;
  a.ReadFloat(fresnelIor);
  a.ReadFloat(cutoff);
  a.ReadInt(subdivs);
  a.ReadInt(fresnelSwitch);
  a.ReadInt(back_side);
  a.ReadInt(extra_int);
  if (minor >= 2) {
    a.ReadFloat(color_tex_mult);
    a.ReadFloat(hilightGlossiness_tex_mult);
    a.ReadFloat(reflectionGlossiness_tex_mult);
  }
  if (minor == 2 || minor == 3) {
    ReadTexturePath(a, color_tex);
    ReadTexturePath(a, hilightGlossiness_tex);
    ReadTexturePath(a, reflectionGlossiness_tex);
  } else if (minor >= 4) {
    // A failing texture ends the read before the Fresnel choice applies.
    if (!ReadTextureSlot(a, color_tex) || !ReadTextureSlot(a, hilightGlossiness_tex) ||
        !ReadTextureSlot(a, reflectionGlossiness_tex))
      return false;
  }
  ApplyStoredFresnel(reflection_tex, fresnelSwitch, fresnelIor);
  if (minor >= 3) {
    a.ReadFloat(anisotropy);
    a.ReadFloat(anisotropy_rotation);
  }
  if (minor <= 4) return check.Passed(true);
  return check.Passed(Base_BRDF::Deserialize(a));
}

void GlossyBRDF::CloneTextures() {
  CloneChildren(hilightGlossiness_tex, reflectionGlossiness_tex, color_tex, reflection_tex);
}

std::shared_ptr<Base_BRDF> Phong_BRDF::Clone() const {
  auto copy = std::make_shared<Phong_BRDF>(*this);
  copy->CloneTextures();
  return copy;
}

std::shared_ptr<Base_BRDF> Blinn_BRDF::Clone() const {
  auto copy = std::make_shared<Blinn_BRDF>(*this);
  copy->CloneTextures();
  return copy;
}

bool GlossyBRDF::IsEqual(const std::shared_ptr<Base_BRDF> &other) const {
  const GlossyBRDF *o = SameKindAs(*this, other);
  return o && ChildrenEqual(hilightGlossiness_tex, o->hilightGlossiness_tex) &&
         ChildrenEqual(reflectionGlossiness_tex, o->reflectionGlossiness_tex) &&
         ChildrenEqual(color_tex, o->color_tex) && ChildrenEqual(reflection_tex, o->reflection_tex) &&
         color == o->color && reflection == o->reflection && hilightGlossiness == o->hilightGlossiness &&
         reflectionGlossiness == o->reflectionGlossiness && cutoff == o->cutoff &&
         hilightGlossiness_tex_mult == o->hilightGlossiness_tex_mult &&
         reflectionGlossiness_tex_mult == o->reflectionGlossiness_tex_mult && color_tex_mult == o->color_tex_mult &&
         reflection_tex_mult == o->reflection_tex_mult && anisotropy == o->anisotropy &&
         anisotropy_rotation == o->anisotropy_rotation && subdivs == o->subdivs && extra_int == o->extra_int &&
         back_side == o->back_side;
}

void GlossyBRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = AssetUrl(url);
  WriteChildAsset(writer, color_tex, own, L"color_texture");
  WriteChildAsset(writer, hilightGlossiness_tex, own, L"hilight_glossiness_texture");
  WriteChildAsset(writer, reflectionGlossiness_tex, own, L"reflection_glossiness_texture");
  WriteInvertedTextureAsset(writer, reflection_tex, own, L"transparency_texture");
  BeginOwnAsset(writer, own, *this);
  writer.WriteColorParam("color", color);
  writer.WriteColorParam("transparency", ComplementColor(reflection));
  writer.WriteFloatParam("hilightGlossiness", hilightGlossiness);
  writer.WriteFloatParam("reflectionGlossiness", reflectionGlossiness);
  writer.WriteFloatParam("cutoff", cutoff);
  writer.WriteIntParam("subdivs", subdivs);
  writer.WriteIntParam("back_side", back_side);
  writer.WriteFloatParam("color_tex_mult", color_tex_mult);
  writer.WriteFloatParam("hilightGlossiness_tex_mult", hilightGlossiness_tex_mult);
  writer.WriteFloatParam("reflectionGlossiness_tex_mult", reflectionGlossiness_tex_mult);
  writer.WriteFloatParam("transparency_tex_mult", reflection_tex_mult);
  writer.WriteFloatParam("anisotropy", anisotropy);
  writer.WriteFloatParam("anisotropy_rotation", anisotropy_rotation);
  WriteChildReference(writer, "color_tex", color_tex, own, L"color_texture");
  WriteChildReference(writer, "hilightGlossiness_tex", hilightGlossiness_tex, own, L"hilight_glossiness_texture");
  WriteChildReference(writer, "reflectionGlossiness_tex", reflectionGlossiness_tex, own,
                      L"reflection_glossiness_texture");
  WriteChildReference(writer, "transparency_tex", reflection_tex, own, L"transparency_texture");
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
