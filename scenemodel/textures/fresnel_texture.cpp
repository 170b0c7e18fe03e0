// FresnelTexture: record, copy, comparison and asset.
#include "scenemodel/textures/fresnel_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/textures/texture_factory.h"

namespace TmkLumoCore {

void FresnelTexture::Reset() {
  black_color_tex.reset();
  white_color_tex.reset();
  fresnel_ior_tex.reset();
  refract_ior_tex.reset();
  white_color = LUtils::Color(1.0f);
  black_color = LUtils::Color(65.0f / 255.0f);
  fresnel_ior = refract_ior = 1.55f;
  black_color_tex_mult = white_color_tex_mult = fresnel_ior_tex_mult = refract_ior_tex_mult = 1.0f;
}

bool FresnelTexture::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 2));
  a.WriteColor(white_color);
  a.WriteColor(black_color);
  a.WriteFloat(fresnel_ior);
  a.WriteFloat(refract_ior);
  a.WriteFloat(black_color_tex_mult);
  a.WriteFloat(white_color_tex_mult);
  a.WriteFloat(fresnel_ior_tex_mult);
  a.WriteFloat(refract_ior_tex_mult);
  return WriteChildSlot(a, black_color_tex) && WriteChildSlot(a, white_color_tex) &&
         WriteChildSlot(a, fresnel_ior_tex) && WriteChildSlot(a, refract_ior_tex);
}

bool FresnelTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordVersion(a, check, *this, 2);
  if (minor == 0) return false;
  a.ReadColor(white_color);
  a.ReadColor(black_color);
  a.ReadFloat(fresnel_ior);
  a.ReadFloat(refract_ior);
  if (minor == 1) return check.Passed(true);
  a.ReadFloat(black_color_tex_mult);
  a.ReadFloat(white_color_tex_mult);
  a.ReadFloat(fresnel_ior_tex_mult);
  a.ReadFloat(refract_ior_tex_mult);
  return check.Passed(ReadChildSlot(a, black_color_tex, CreateTexture) &&
                      ReadChildSlot(a, white_color_tex, CreateTexture) &&
                      ReadChildSlot(a, fresnel_ior_tex, CreateTexture) &&
                      ReadChildSlot(a, refract_ior_tex, CreateTexture));
}

std::shared_ptr<BaseTexture> FresnelTexture::Clone() const {
  auto copy = std::make_shared<FresnelTexture>(*this);
  CloneChildren(copy->black_color_tex, copy->white_color_tex, copy->fresnel_ior_tex, copy->refract_ior_tex);
  return copy;
}

bool FresnelTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const FresnelTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(black_color_tex, o->black_color_tex) &&
         ChildrenEqual(white_color_tex, o->white_color_tex) && ChildrenEqual(fresnel_ior_tex, o->fresnel_ior_tex) &&
         ChildrenEqual(refract_ior_tex, o->refract_ior_tex) && white_color == o->white_color &&
         black_color == o->black_color && fresnel_ior == o->fresnel_ior && refract_ior == o->refract_ior &&
         black_color_tex_mult == o->black_color_tex_mult && white_color_tex_mult == o->white_color_tex_mult &&
         fresnel_ior_tex_mult == o->fresnel_ior_tex_mult && refract_ior_tex_mult == o->refract_ior_tex_mult;
}

void FresnelTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  WriteChildAsset(writer, black_color_tex, own, L"reflection_tex");
  WriteChildAsset(writer, white_color_tex, own, L"refraction_tex");
  WriteChildAsset(writer, fresnel_ior_tex, own, L"fresnel_ior_tex");
  WriteChildAsset(writer, refract_ior_tex, own, L"refract_ior_tex");
  BeginOwnAsset(writer, own, *this);
  writer.WriteColorParam("white_color", white_color);
  writer.WriteColorParam("black_color", black_color);
  writer.WriteFloatParam("fresnel_ior", fresnel_ior);
  writer.WriteFloatParam("refract_ior", refract_ior);
  writer.WriteFloatParam("black_color_tex_mult", black_color_tex_mult);
  writer.WriteFloatParam("white_color_tex_mult", white_color_tex_mult);
  writer.WriteFloatParam("fresnel_ior_tex_mult", fresnel_ior_tex_mult);
  writer.WriteFloatParam("refract_ior_tex_mult", refract_ior_tex_mult);
  WriteChildReference(writer, "black_color_tex", black_color_tex, own, L"reflection_tex");
  WriteChildReference(writer, "white_color_tex", white_color_tex, own, L"refraction_tex");
  WriteChildReference(writer, "fresnel_ior_tex", fresnel_ior_tex, own, L"fresnel_ior_tex");
  WriteChildReference(writer, "refract_ior_tex", refract_ior_tex, own, L"refract_ior_tex");
  writer.WriteBoolParam("old_way", true);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
