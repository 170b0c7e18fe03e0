// MaterialInstance: stands for a material it shares (kind 4); no asset.
#pragma once

#include <memory>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.1: the base record alone; `material` lives only in memory, so a
// stored and read instance has none. Reading does not reset. Copies and
// both clones keep the name and share `material`. An instance equals
// nothing, itself included.
class MaterialInstance : public BaseMaterial {
public:
  MaterialInstance() { Reset(); }
  MaterialInstance(const MaterialInstance &) = default;
  MaterialInstance &operator=(const MaterialInstance &) = default;
  // An instance of m: m's name (no uuid), and m itself as `material`.
  explicit MaterialInstance(const std::shared_ptr<BaseMaterial> &m);
  // Takes m's name and m as `material`; nothing happens when m is this.
  MaterialInstance &operator=(const std::shared_ptr<BaseMaterial> &m);

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::Instance; }
  void Reset() override;
  std::shared_ptr<BaseMaterial> CloneWithUniqueName() const override { return Clone(); }
  std::shared_ptr<BaseMaterial> Clone() const override { return std::make_shared<MaterialInstance>(*this); }
  bool IsEqual(const std::shared_ptr<BaseMaterial> &) const override { return false; }

  std::shared_ptr<BaseMaterial> material;

  template <class V> void fields(V &v) { v(Field::BaseRecord, static_cast<BaseMaterial &>(*this)); }
};

} // namespace TmkLumoCore
