// MaterialDisplaced: a material with displacement (kind 9, plug-in type
// "MtlDisplaced").
#pragma once

#include <cstdint>
#include <memory>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.2: the base record, the wrapped material and the texture
// (flagged), three floats, four integers; 0.1 ends after the texture
// multiplier. Reading resets right after the version word; Reset keeps name
// and uuid. The three switches are whole integers (non-zero is on). No
// asset of its own: the material layouts export these fields; WriteXML has
// the wrapped material write its asset under this material's own url.
class MaterialDisplaced : public TableMaterial<MaterialDisplaced> {
public:
  MaterialDisplaced() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::Displaced; }
  void Reset() override { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "MtlDisplaced"; }

  std::shared_ptr<BaseMaterial> base_mtl;
  std::shared_ptr<BaseTexture> displace_tex;
  float displace_tex_mult, displace_shift, displace_edge_length;
  int32_t displace_max_subdivs, displace_continuity, displace_view_dependent, displace_use_globals;

  template <class V> void fields(V &v) {
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this));
    v(Field::OptionalMaterial, base_mtl);
    v(Field::OptionalTexture, displace_tex);
    v(Field::Float, displace_tex_mult, 1.0f);
    v(Field::Float, displace_shift, 0.0f, Since(2));
    v(Field::Float, displace_edge_length, 4.0f, Since(2));
    v(Field::Int, displace_max_subdivs, 256, Since(2));
    v(Field::Int, displace_continuity, 1, Since(2));
    v(Field::Int, displace_view_dependent, 1, Since(2));
    v(Field::Int, displace_use_globals, 1, Since(2));
  }
};

} // namespace TmkLumoCore
