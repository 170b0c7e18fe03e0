// NoiseTexture: record, copy, comparison and asset.
#include "scenemodel/textures/noise_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

void NoiseTexture::Reset() {
  uvwgen.reset();
  color1_tex.reset();
  color2_tex.reset();
  color1 = LUtils::Color(1.0f);
  color2 = LUtils::Color(0.0f);
  persistence = amplitude_ratio = 1.0f;
  frequency_ratio = 2.0f;
  frequency1 = amplitude1 = size = 1.0f;
  mix_ratio = 0.5f;
  bias = 0.0f;
  color1_tex_mult = color2_tex_mult = 1.0f;
  octaves = 3;
  noiseType = inflection = 0;
}

bool NoiseTexture::Serialize(QuickArchive &a) {
  if (!uvwgen) return false;
  a.WriteUInt(MakeVersion(0, 1));
  if (!WriteBareChild(a, uvwgen) || !WriteChildSlot(a, color1_tex) || !WriteChildSlot(a, color2_tex)) return false;
  a.WriteColor(color1);
  a.WriteColor(color2);
  for (float v : {persistence, amplitude_ratio, frequency_ratio, frequency1, amplitude1, size, mix_ratio, bias,
                  color1_tex_mult, color2_tex_mult})
    a.WriteFloat(v);
  a.WriteInt(octaves);
  a.WriteInt(noiseType);
  a.WriteInt(inflection);
  return true;
}

bool NoiseTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  if (ReadRecordVersion(a, check, *this, 1) == 0) return false;
  if (!ReadBareChild(a, uvwgen, CreateUVWGen) || !ReadChildSlot(a, color1_tex, CreateTexture) ||
      !ReadChildSlot(a, color2_tex, CreateTexture))
    return false;
  a.ReadColor(color1);
  a.ReadColor(color2);
  for (float *v : {&persistence, &amplitude_ratio, &frequency_ratio, &frequency1, &amplitude1, &size, &mix_ratio,
                   &bias, &color1_tex_mult, &color2_tex_mult})
    a.ReadFloat(*v);
  a.ReadInt(octaves);
  a.ReadInt(noiseType);
  a.ReadInt(inflection);
  return check.Passed(true);
}

std::shared_ptr<BaseTexture> NoiseTexture::Clone() const {
  auto copy = std::make_shared<NoiseTexture>(*this);
  CloneChildren(copy->uvwgen, copy->color1_tex, copy->color2_tex);
  return copy;
}

bool NoiseTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const NoiseTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(uvwgen, o->uvwgen) && ChildrenEqual(color1_tex, o->color1_tex) &&
         ChildrenEqual(color2_tex, o->color2_tex) && color1 == o->color1 && color2 == o->color2 &&
         persistence == o->persistence && amplitude_ratio == o->amplitude_ratio &&
         frequency_ratio == o->frequency_ratio && frequency1 == o->frequency1 && amplitude1 == o->amplitude1 &&
         size == o->size && mix_ratio == o->mix_ratio && bias == o->bias && color1_tex_mult == o->color1_tex_mult &&
         color2_tex_mult == o->color2_tex_mult && octaves == o->octaves && noiseType == o->noiseType &&
         inflection == o->inflection;
}

void NoiseTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginAssetWithChildren(writer, own, *this,
                         Child("uvwgen", L"uvwgen", uvwgen),
                         Child("color1_tex", L"color1_tex", color1_tex),
                         Child("color2_tex", L"color2_tex", color2_tex));
  writer.WriteColorParam("color1", color1);
  writer.WriteColorParam("color2", color2);
  writer.WriteFloatParam("persistence", persistence);
  writer.WriteFloatParam("amplitude_ratio", amplitude_ratio);
  writer.WriteFloatParam("frequency_ratio", frequency_ratio);
  writer.WriteFloatParam("frequency1", frequency1);
  writer.WriteFloatParam("amplitude1", amplitude1);
  writer.WriteFloatParam("size", size);
  writer.WriteFloatParam("mix_ratio", mix_ratio);
  writer.WriteFloatParam("bias", bias);
  writer.WriteFloatParam("color1_tex_mult", color1_tex_mult);
  writer.WriteFloatParam("color2_tex_mult", color2_tex_mult);
  writer.WriteIntParam("octaves", octaves);
  writer.WriteIntParam("noiseType", noiseType);
  writer.WriteIntParam("inflection", inflection);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
