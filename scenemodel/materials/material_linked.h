// MaterialLinked: a material stored with the identifier of the host
// material it is linked to (kind 6); no asset.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.1: the id record, the linked material (kind code and record, no
// present flag), the base record. Reading resets right after the version
// word, so a record of another version fails with the material reset.
// Reset keeps name and uuid. Without a linked material the record cannot be
// written: Serialize is false and writes nothing. Clones hold a clone of
// the linked material.
class MaterialLinked : public TableMaterial<MaterialLinked> {
public:
  // The host material's identifier: a text (id kinds 0 and 1, which behave
  // alike) or a number (id kind 2). Record 0.1: the id kind, then the text or
  // the number; a kind other than 0, 1 and 2 is neither written nor read.
  // Texts compare without regard to ASCII case.
  class IdData : public TormakSerializable {
  public:
    bool Serialize(QuickArchive &archive) override;
    bool Deserialize(QuickArchive &archive) override;
    void Reset() { *this = IdData(); }
    bool operator==(const IdData &other) const;

    // Stored only when the id is of the matching kind.
    void SetText(const std::wstring &text);
    void SetNumber(int32_t n);
    // The empty text, and -1, for an id of the other kind.
    std::wstring GetText() const;
    int32_t GetNumber() const;

    int32_t id_kind = 2;
    std::wstring text;
    int32_t number = 0;

  private:
    bool IsText() const { return id_kind == 0 || id_kind == 1; }
  };

  MaterialLinked() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::Linked; }
  void Reset() override { ResetFields(*this); }

  std::shared_ptr<BaseMaterial> linked_material;
  IdData id;

  // The stored kind code is an unsigned word: the same 4 bytes as the
  // signed code of other bare children.
  template <class V> void fields(V &v) {
    v(NestedKind<IdData>{}, id);
    v(Field::RequiredMaterial, linked_material);
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this));
  }
};

} // namespace TmkLumoCore
