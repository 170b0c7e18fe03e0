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
  const int minor = ReadRecordVersion(a, check, *this, 2);
  if (minor == 0) return false;
  const bool v2 = minor == 2;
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
  CloneChildren(copy->color_a, copy->color_b);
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
  BeginAssetWithChildren(writer, own, *this,
                         Child("color_a", L"color_a", color_a),
                         Child("color_b", L"color_b", color_b));
  writer.WriteFloatParam("blend_amount", blend_amount);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
