// MaterialBump: a material with a bump texture (kind 3, plug-in type
// "MtlBump").
#pragma once

#include <memory>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.3: the multiplier, the texture (flagged), the base material
// (kind code and record, no present flag), the base record. 0.2 holds the
// name first, kept exactly as stored (empty or taken alike); 0.1 the stored
// name, the texture as a file path, the multiplier and the base material.
// Reading does not reset. Without a base material the record cannot be
// written: Serialize is false and writes nothing.
class MaterialBump : public TableMaterial<MaterialBump> {
public:
  MaterialBump() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::Bump; }
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "MtlBump"; }

  std::shared_ptr<BaseMaterial> base_mtl;
  std::shared_ptr<BaseTexture> bump_tex;
  float bump_tex_mult;

  // Record 0.3 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Float, bump_tex_mult, 1.0f, "bump_tex_mult", 1);
    v(Field::OptionalTexture, bump_tex, "bump_tex", 3);
    v(Field::RequiredMaterial, base_mtl, "base_mtl", 2);
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this), Since(3));
  }
};

} // namespace TmkLumoCore
