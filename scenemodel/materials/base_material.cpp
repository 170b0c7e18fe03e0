// BaseMaterial: the base record and the base part of Reset.
#include "scenemodel/records/base_material.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"

namespace TmkLumoCore {

namespace {
const wchar_t *const kDefaultName = L"DefaultMaterial";
}

void BaseMaterial::ResetBase() {
  name = SceneMaterials::GetInstance()->MakeUniqueName(kDefaultName);
  uuid.clear();
}

bool BaseMaterial::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 2));
  a.WriteWString(name);
  a.WriteWString(uuid);
  return true;
}

bool BaseMaterial::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  const int minor = VersionMinor(version);
  if (VersionMajor(version) != 0 || minor < 1 || minor > 2) return false;
  a.ReadWString(name);
  // Minor 1 predates the uuid: the material keeps the one it has.
  if (minor == 2) a.ReadWString(uuid);
  if (!check.Passed(true)) return false;
  if (name.empty()) name = SceneMaterials::GetInstance()->MakeUniqueName(kDefaultName);
  return true;
}

} // namespace TmkLumoCore
