// MaterialReference: stands for a material of the scene collection, named
// by its uuid (kind 13); no asset.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// `ref_uuid` names the collection's material; `ref_material` is that
// material as last resolved (Serialize) or read (Deserialize), a private
// cache that copies do not carry. Record 0.2: the base record, `ref_uuid`,
// then the material the collection holds under that uuid right now, as a
// flagged child (empty when there is none); 0.1 ends after the uuid and
// leaves `ref_material` as it was. Reading does not reset and enters nothing
// in the collection. Both clones keep the name.
//
// A collection material may hold a reference back to itself. Serialize and
// IsEqual keep the uuids they are working through: a reference met again
// inside its own material stores no material, and compares equal (its uuid
// has matched already). A reference that its material holds keeps no
// material after Serialize, so that neither keeps the other alive.
class MaterialReference : public BaseMaterial {
public:
  MaterialReference() { Reset(); }
  MaterialReference(const MaterialReference &other) : BaseMaterial(other), ref_uuid(other.ref_uuid) {}
  MaterialReference &operator=(const MaterialReference &other);

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::Reference; }
  void Reset() override;
  std::shared_ptr<BaseMaterial> CloneWithUniqueName() const override { return Clone(); }
  std::shared_ptr<BaseMaterial> Clone() const override { return std::make_shared<MaterialReference>(*this); }
  // Same kind, uuids equal without regard to ASCII case, and the materials
  // the collection holds under both uuids equal both ways (both absent
  // counts as equal). `ref_material` is not compared.
  bool IsEqual(const std::shared_ptr<BaseMaterial> &other) const override;

  std::wstring ref_uuid;
  std::shared_ptr<BaseMaterial> ref_material;

  template <class V> void fields(V &v) {
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this));
    v(Field::TextNoCase, ref_uuid, L"");
    v(Field::OptionalMaterial, ref_material, Since(2));
  }
};

} // namespace TmkLumoCore
