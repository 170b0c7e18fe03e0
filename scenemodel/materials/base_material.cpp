// BaseMaterial: the base record, the base part of Reset and the stored name
// of records that predate the base record.
#include "scenemodel/records/base_material.h"

#include "scenemodel/materials/material_record.h"
#include "scenemodel/materials/scene_materials.h"

namespace TmkLumoCore {

namespace {
const wchar_t *const kDefaultName = L"DefaultMaterial";
}

void BaseMaterial::ResetBase() {
  ResetFields(*this);
  name = SceneMaterials::GetInstance()->MakeUniqueName(kDefaultName);
}

bool BaseMaterial::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool BaseMaterial::Deserialize(QuickArchive &a) {
  // Minor 1 predates the uuid: the material keeps the one it has.
  if (!ReadRecord(a, *this, 2, false)) return false;
  if (name.empty()) name = SceneMaterials::GetInstance()->MakeUniqueName(kDefaultName);
  return true;
}

void ReadStoredName(QuickArchive &a, BaseMaterial &material) {
  std::wstring stored;
  a.ReadWString(stored);
  material.name = SceneMaterials::GetInstance()->MakeUniqueName(stored.empty() ? kDefaultName : stored);
}

} // namespace TmkLumoCore
