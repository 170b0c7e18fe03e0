// MaterialAlphaContribution: sets how much a material contributes to the
// image's alpha (kind 11, plug-in type "MtlAlphaContribution").
#pragma once

#include <memory>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.1: the base record, the wrapped material and the texture
// (flagged), the texture multiplier, `alpha`. Reading resets right after
// the version word; Reset keeps name and uuid. `alpha` applies where there
// is no texture.
class MaterialAlphaContribution : public TableMaterial<MaterialAlphaContribution> {
public:
  MaterialAlphaContribution() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::AlphaContribution; }
  void Reset() override { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "MtlAlphaContribution"; }

  std::shared_ptr<BaseMaterial> base_mtl;
  std::shared_ptr<BaseTexture> alpha_tex;
  float alpha_tex_mult, alpha;

  // Record 0.1 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this));
    v(Field::OptionalMaterial, base_mtl, "base_mtl", 3);
    v(Field::OptionalTexture, alpha_tex, "alpha_tex", 4);
    v(Field::Float, alpha_tex_mult, 1.0f, "alpha_tex_mult", 2);
    v(Field::Float, alpha, 1.0f, "alpha", 1);
  }
};

} // namespace TmkLumoCore
