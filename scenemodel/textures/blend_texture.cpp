// BlendTexture: record, copy, comparison and asset.
#include "scenemodel/textures/blend_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/textures/texture_factory.h"

namespace TmkLumoCore {

void BlendTexture::Reset() {
  color_a.reset();
  color_b.reset();
  stored_float_a = stored_float_b = 1.0f;
  blend_amount = 0.5f;
}

bool BlendTexture::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 2));
  if (!WriteChildSlot(a, color_a)) return false;
  if (color_a) a.WriteFloat(stored_float_a);
  if (!WriteChildSlot(a, color_b)) return false;
  if (color_b) a.WriteFloat(stored_float_b);
  a.WriteFloat(blend_amount);
  return true;
}

bool BlendTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  Reset();
  if (!check.Passed(true)) return false;
  const bool v1 = IsVersion(version, 1), v2 = IsVersion(version, 2);
  if (!v1 && !v2) return false;
  // After the reset an input is set exactly when its slot was present.
  if (!ReadChildSlot(a, color_a, CreateTexture)) return false;
  if (v2 && color_a) a.ReadFloat(stored_float_a);
  if (!ReadChildSlot(a, color_b, CreateTexture)) return false;
  if (v2 && color_b) a.ReadFloat(stored_float_b);
  a.ReadFloat(blend_amount);
  return check.Passed(true);
}

std::shared_ptr<BaseTexture> BlendTexture::Clone() const {
  auto copy = std::make_shared<BlendTexture>(*this);
  CloneChild(copy->color_a);
  CloneChild(copy->color_b);
  return copy;
}

bool BlendTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const BlendTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(color_a, o->color_a) && ChildrenEqual(color_b, o->color_b) &&
         stored_float_a == o->stored_float_a && stored_float_b == o->stored_float_b &&
         blend_amount == o->blend_amount;
}

void BlendTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  WriteChildAsset(writer, color_a, own, L"color_a");
  WriteChildAsset(writer, color_b, own, L"color_b");
  BeginOwnAsset(writer, own, *this);
  WriteChildReference(writer, "color_a", color_a, own, L"color_a");
  WriteChildReference(writer, "color_b", color_b, own, L"color_b");
  writer.WriteFloatParam("blend_amount", blend_amount);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
