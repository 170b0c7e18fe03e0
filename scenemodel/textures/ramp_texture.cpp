// RampTexture: record, copy, comparison and asset.
#include "scenemodel/textures/ramp_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

void RampTexture::Reset() {
  uvwgen.reset();
  colors.reset();
  positions = 0.5f;
  u_wave = v_wave = 0.0f;
  type = 0;
  interpolation = 1;
}

bool RampTexture::Serialize(QuickArchive &a) {
  if (!uvwgen || !colors) return false;
  a.WriteUInt(MakeVersion(0, 1));
  if (!WriteBareChild(a, uvwgen) || !WriteBareChild(a, colors)) return false;
  a.WriteFloat(positions);
  a.WriteFloat(u_wave);
  a.WriteFloat(v_wave);
  a.WriteInt(type);
  a.WriteInt(interpolation);
  return true;
}

bool RampTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  if (ReadRecordVersion(a, check, *this, 1) == 0) return false;
  if (!ReadBareChild(a, uvwgen, CreateUVWGen) || !ReadBareChild(a, colors, CreateTexture)) return false;
  a.ReadFloat(positions);
  a.ReadFloat(u_wave);
  a.ReadFloat(v_wave);
  a.ReadInt(type);
  a.ReadInt(interpolation);
  return check.Passed(true);
}

std::shared_ptr<BaseTexture> RampTexture::Clone() const {
  auto copy = std::make_shared<RampTexture>(*this);
  CloneChildren(copy->uvwgen, copy->colors);
  return copy;
}

bool RampTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const RampTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(uvwgen, o->uvwgen) && ChildrenEqual(colors, o->colors) && positions == o->positions &&
         u_wave == o->u_wave && v_wave == o->v_wave && type == o->type && interpolation == o->interpolation;
}

void RampTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginAssetWithChildren(writer, own, *this, Child("uvwgen", L"uvwgen", uvwgen), Child("colors", L"colors", colors));
  writer.WriteFloatParam("positions", positions);
  writer.WriteFloatParam("u_wave", u_wave);
  writer.WriteFloatParam("v_wave", v_wave);
  writer.WriteIntParam("type", type);
  writer.WriteIntParam("interpolation", interpolation);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
