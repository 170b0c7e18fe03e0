// What every material kind shares beyond BaseMaterial: the clone operations
// over the kind's field table, its asset url, and the bare name that records
// older than the base record store.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/materials/material_fields.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// A material kind over its field table (records/record_fields.h). Clone is
// a copy whose children are clones, except those the table marks Shared;
// CloneWithUniqueName the same with child materials cloned by their own
// CloneWithUniqueName and the copy named SceneMaterials::MakeUniqueName of
// this name. Copies start without a uuid and neither clone is entered in
// the collection. IsEqual: the same kind and every compared field equal.
template <class Concrete> class TableMaterial : public TableRecord<Concrete, BaseMaterial> {
public:
  std::shared_ptr<BaseMaterial> CloneWithUniqueName() const override {
    auto copy = std::make_shared<Concrete>(static_cast<const Concrete &>(*this));
    CloneChildren(*copy, true);
    copy->name = SceneMaterials::GetInstance()->MakeUniqueName(this->name);
    return copy;
  }
};

// url + "/" + the material's name: its own asset url under its parent's.
inline std::wstring MaterialAssetUrl(const std::wstring &url, const BaseMaterial &material) {
  return url + L"/" + material.name;
}

// The name as records older than the base record store it: read, taken as
// "DefaultMaterial" when empty, then made unique in the scene collection.
// The uuid stays as it was.
void ReadStoredName(QuickArchive &archive, BaseMaterial &material);

// Reads a kind whose record 0.1 is the table's fields before the base
// record followed by the bare stored name, and whose later minors are the
// table with fields left out. With `reset` the record's Reset runs right
// after the version word.
template <class M> bool ReadRecordOrStoredName(QuickArchive &archive, M &material, int lastMinor, bool reset) {
  RecordReadCheck check(archive);
  const int minor = ReadRecordMinor(archive, check, lastMinor);
  if (reset) material.Reset();
  if (minor == 0 || !ReadFields(archive, material, minor)) return false;
  if (minor == 1) ReadStoredName(archive, material);
  return check.Passed(true);
}

} // namespace TmkLumoCore
