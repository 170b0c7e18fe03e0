// MaterialBump: the record and its older minors, and the asset.
#include "scenemodel/materials/material_bump.h"

#include "scenemodel/textures/texture_tree.h"

namespace TmkLumoCore {

void MaterialBump::Reset() {
  ResetBase();
  ResetFields(*this);
}

bool MaterialBump::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 3), *this); }

bool MaterialBump::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 3);
  if (minor == 0) return false;
  if (minor == 3) return check.Passed(ReadFields(a, *this, minor));
  if (minor == 2) {
    a.ReadWString(name);
    return check.Passed(ReadFields(a, *this, minor));
  }
  ReadStoredName(a, *this);
  ReadTexturePath(a, bump_tex);
  a.ReadFloat(bump_tex_mult);
  // Minor 1 resets the new base material before its record is read.
  auto makeReset = [](int kind) {
    std::shared_ptr<BaseMaterial> made = CreateMaterial(kind);
    if (made) made->Reset();
    return made;
  };
  return check.Passed(ReadBareChild(a, base_mtl, makeReset));
}

void MaterialBump::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, MaterialAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
