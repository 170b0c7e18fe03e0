// Material2Sided: front and back materials with translucency and
// transparency (kind 5, plug-in type "Mtl2Sided").
#pragma once

#include <memory>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.3: both materials and the translucency texture (flagged), the
// translucency colour and multiplier, the one-sided switch, the
// transparency texture, colour and multiplier, then the base record. 0.1
// ends before the transparency and 0.2 before the base record; neither
// holds a name. Reading does not reset; Reset keeps name and uuid. Clones
// hold clones of the two materials and share the textures. Without children
// 41 bytes precede the base record.
class Material2Sided : public TableMaterial<Material2Sided> {
public:
  Material2Sided() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::TwoSided; }
  void Reset() override { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "Mtl2Sided"; }

  std::shared_ptr<BaseMaterial> front, back;
  std::shared_ptr<BaseTexture> translucency_tex, transparency_tex;
  LUtils::Color translucency, transparency;
  float translucency_tex_mult, transparency_tex_mult;
  bool force_1sided;

  // Record 0.3 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::OptionalMaterial, front, "front", 1);
    v(Field::OptionalMaterial, back, "back", 2);
    v(Field::OptionalTexture, translucency_tex, "translucency_tex", 3, Shared);
    v(Field::Color, translucency, LUtils::Color(0.0f), "translucency", 5);
    v(Field::Float, translucency_tex_mult, 1.0f, "translucency_tex_mult", 7);
    v(Field::Bool, force_1sided, false, "force_1sided", 9);
    v(Field::OptionalTexture, transparency_tex, "transparency_tex", 4, Shared, Since(2));
    v(Field::Color, transparency, LUtils::Color(0.0f), "transparency", 6, Since(2));
    v(Field::Float, transparency_tex_mult, 1.0f, "transparency_tex_mult", 8, Since(2));
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this), Since(3));
  }
};

} // namespace TmkLumoCore
