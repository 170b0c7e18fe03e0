// MaterialToon: adds toon outlines to a material (kind 14, plug-in type
// "MtlToon").
#pragma once

#include <memory>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.2: the base material (flagged), the width, opacity, distortion
// and colour groups (value, multiplier, flagged texture), the thresholds,
// bias, line units and two switches, the base record, then the silhouette
// switch and multiplier; 0.1 ends with the base record. Reading resets
// right after the version word; Reset keeps name and uuid. Both clones
// give the base material's clone a new unique name. The asset's 21 parameters are in an order of their own: children,
// colour, floats, switches.
class MaterialToon : public TableMaterial<MaterialToon> {
public:
  MaterialToon() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::Toon; }
  void Reset() override { ResetFields(*this); }
  std::shared_ptr<BaseMaterial> Clone() const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "MtlToon"; }

  std::shared_ptr<BaseMaterial> base_mtl;
  LUtils::Color color;
  std::shared_ptr<BaseTexture> color_tex, distort_tex, opacity_tex, width_tex;
  float color_tex_mult, distort, distort_tex_mult, opacity, opacity_tex_mult, width, width_tex_mult;
  float z_threshold, trace_bias, normal_threshold, line_units, silhouette_mult;
  bool do_secondary, divide_by_distance, do_silhouette_mult;

  // Record 0.2 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::OptionalMaterial, base_mtl, "base_mtl", 1);
    v(Field::Float, width, 1.5f, "width", 12);
    v(Field::Float, width_tex_mult, 1.0f, "width_tex_mult", 13);
    v(Field::OptionalTexture, width_tex, "width_tex", 5);
    v(Field::Float, opacity, 1.0f, "opacity", 10);
    v(Field::Float, opacity_tex_mult, 1.0f, "opacity_tex_mult", 11);
    v(Field::OptionalTexture, opacity_tex, "opacity_tex", 4);
    v(Field::Float, distort, 0.0f, "distort", 8);
    v(Field::Float, distort_tex_mult, 1.0f, "distort_tex_mult", 9);
    v(Field::OptionalTexture, distort_tex, "distort_tex", 3);
    v(Field::Color, color, LUtils::Color(0.0f), "color", 6);
    v(Field::Float, color_tex_mult, 1.0f, "color_tex_mult", 7);
    v(Field::OptionalTexture, color_tex, "color_tex", 2);
    v(Field::Float, z_threshold, 0.95f, "z_threshold", 14);
    v(Field::Float, trace_bias, 0.02f, "trace_bias", 15);
    v(Field::Float, normal_threshold, 0.7f, "normal_threshold", 16);
    v(Field::Float, line_units, 1.0f, "line_units", 17);
    v(Field::Bool, do_secondary, true, "do_secondary", 19);
    v(Field::Bool, divide_by_distance, false, "divide_by_distance", 20);
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this));
    v(Field::Bool, do_silhouette_mult, false, "do_silhouette_mult", 21, Since(2));
    v(Field::Float, silhouette_mult, 1.5f, "silhouette_mult", 18, Since(2));
  }
};

} // namespace TmkLumoCore
