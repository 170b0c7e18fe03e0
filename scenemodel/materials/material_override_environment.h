// MaterialOverrideEnvironment: a material whose surfaces see their own GI,
// background, reflection and refraction environments (kind 8, plug-in type
// "MtlOverrideEnvironment").
#pragma once

#include <memory>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.1: the base record, the wrapped material and the four textures
// (flagged), four colours, four multipliers, four switches, each group in
// the order background, GI, reflection, refraction. Reading resets right
// after the version word; Reset keeps name and uuid. No asset of its own:
// the material layouts export these fields; WriteXML has the wrapped
// material write its asset under the url it was given.
class MaterialOverrideEnvironment : public TableMaterial<MaterialOverrideEnvironment> {
public:
  MaterialOverrideEnvironment() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::OverrideEnvironment; }
  void Reset() override { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "MtlOverrideEnvironment"; }

  std::shared_ptr<BaseMaterial> base_mtl;
  std::shared_ptr<BaseTexture> gi_tex, bg_tex, reflect_tex, refract_tex;
  LUtils::Color gi_color, bg_color, reflect_color, refract_color;
  float bg_tex_mult, gi_tex_mult, reflect_tex_mult, refract_tex_mult;
  bool override_bg, override_gi, override_reflect, override_refract;

  template <class V> void fields(V &v) {
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this));
    v(Field::OptionalMaterial, base_mtl);
    v(Field::OptionalTexture, bg_tex);
    v(Field::OptionalTexture, gi_tex);
    v(Field::OptionalTexture, reflect_tex);
    v(Field::OptionalTexture, refract_tex);
    v(Field::Color, bg_color, LUtils::Color(0.0f));
    v(Field::Color, gi_color, LUtils::Color(0.0f));
    v(Field::Color, reflect_color, LUtils::Color(0.0f));
    v(Field::Color, refract_color, LUtils::Color(0.0f));
    v(Field::Float, bg_tex_mult, 1.0f);
    v(Field::Float, gi_tex_mult, 1.0f);
    v(Field::Float, reflect_tex_mult, 1.0f);
    v(Field::Float, refract_tex_mult, 1.0f);
    v(Field::Bool, override_bg, false);
    v(Field::Bool, override_gi, false);
    v(Field::Bool, override_reflect, false);
    v(Field::Bool, override_refract, false);
  }
};

} // namespace TmkLumoCore
