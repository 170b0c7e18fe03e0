// Mirror_BRDF: record, copy, comparison and asset.
#include "scenemodel/brdfs/mirror_brdf.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/brdfs/reflection_texture.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

void Mirror_BRDF::Reset() {
  ResetBase();
  color = reflection = LUtils::Color(1.0f);
  reflection_tex_mult = color_tex_mult = 1.0f;
  cutoff = 0.01f;
  extra_int = 1;
  color_tex.reset();
  reflection_tex = NewDefaultFresnel();
}

bool Mirror_BRDF::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 5));
  a.WriteColor(color);
  a.WriteColor(reflection);
  a.WriteFloat(reflection_tex_mult);
  a.WriteFloat(cutoff);
  a.WriteInt(extra_int);
  a.WriteFloat(color_tex_mult);
  if (!WriteChildSlot(a, reflection_tex) || !WriteChildSlot(a, color_tex)) return false;
  return Base_BRDF::Serialize(a);
}

bool Mirror_BRDF::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  Reset();
  const int minor = VersionMinor(version);
  if (VersionMajor(version) != 0 || minor < 1 || minor > 5) return false;
  reflection_tex.reset();

  a.ReadColor(color);
  a.ReadColor(reflection);
  a.ReadFloat(reflection_tex_mult);
  if (minor == 5) {
    a.ReadFloat(cutoff);
    a.ReadInt(extra_int);
    a.ReadFloat(color_tex_mult);
    if (!ReadTextureSlot(a, reflection_tex) || !ReadTextureSlot(a, color_tex)) return false;
    return check.Passed(Base_BRDF::Deserialize(a));
  }

  float fresnelIor = 0.0f;
  int fresnelSwitch = 0;
  a.ReadFloat(fresnelIor);
  a.ReadFloat(cutoff);
  a.ReadInt(fresnelSwitch);
  a.ReadInt(extra_int);
  if (minor <= 2) {
    ReadTexturePath(a, reflection_tex);
    if (minor == 2) {
      a.ReadFloat(color_tex_mult);
      ReadTexturePath(a, color_tex);
    }
  } else {
    a.ReadFloat(color_tex_mult);
    // A failing texture ends the read before the Fresnel choice applies.
    if (!ReadTextureSlot(a, reflection_tex) || !ReadTextureSlot(a, color_tex)) return false;
  }
  ApplyStoredFresnel(reflection_tex, fresnelSwitch, fresnelIor);
  if (minor <= 3) return check.Passed(true);
  return check.Passed(Base_BRDF::Deserialize(a));
}

std::shared_ptr<Base_BRDF> Mirror_BRDF::Clone() const {
  auto copy = std::make_shared<Mirror_BRDF>(*this);
  CloneChildren(copy->reflection_tex, copy->color_tex);
  return copy;
}

bool Mirror_BRDF::IsEqual(const std::shared_ptr<Base_BRDF> &other) const {
  const Mirror_BRDF *o = SameKindAs(*this, other);
  return o && ChildrenEqual(reflection_tex, o->reflection_tex) && ChildrenEqual(color_tex, o->color_tex) &&
         color == o->color && reflection == o->reflection && reflection_tex_mult == o->reflection_tex_mult &&
         color_tex_mult == o->color_tex_mult && cutoff == o->cutoff && extra_int == o->extra_int;
}

void Mirror_BRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = AssetUrl(url);
  WriteInvertedTextureAsset(writer, reflection_tex, own, L"transparency_texture");
  WriteChildAsset(writer, color_tex, own, L"color_texture");
  BeginOwnAsset(writer, own, *this);
  writer.WriteColorParam("color", color);
  writer.WriteColorParam("transparency", ComplementColor(reflection));
  writer.WriteFloatParam("color_tex_mult", color_tex_mult);
  writer.WriteFloatParam("transparency_tex_mult", reflection_tex_mult);
  writer.WriteFloatParam("cutoff", cutoff);
  WriteChildReference(writer, "transparency_tex", reflection_tex, own, L"transparency_texture");
  WriteChildReference(writer, "color_tex", color_tex, own, L"color_texture");
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
