// MaterialAngleBlend: the record, equality and the asset.
#include "scenemodel/materials/material_angle_blend.h"

namespace TmkLumoCore {

bool MaterialAngleBlend::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool MaterialAngleBlend::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1); }

bool MaterialAngleBlend::IsEqual(const std::shared_ptr<BaseMaterial> &other) const {
  // The null test on o must come first, as the rest reads through it. The two materials compare by
  // pointer, so separately built sub-materials with identical contents still make the blends
  // unequal.
  const MaterialAngleBlend *o = SameKindAs(*this, other);
  return o && mtl_one == o->mtl_one && mtl_two == o->mtl_two && FieldsEqual(*this, *o);
}

void MaterialAngleBlend::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, MaterialAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
