// Glass_BRDF: the refraction layer (kind 1, plug-in type "BRDFRefraction"):
// colour, fog, glossiness, index of refraction and translucency, each main
// value with a texture and a texture multiplier.
#pragma once

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.6; minors 1 to 5 are read too. Reading resets only the base part,
// so fields an older record lacks keep what the layer held before.
// `extra_float` and `extra_int` are stored and compared but not exported.
// Integers used as booleans are exported as bools (non-zero is true).
class Glass_BRDF : public TableRecord<Glass_BRDF, Base_BRDF> {
public:
  Glass_BRDF() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return BRDFKind::Glass; }
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BRDFRefraction"; }

  LUtils::Color color, transparency, fog_color, translucency;
  float ior, extra_float, cutoff, fog_color_mult, glossiness;
  float color_tex_mult, transparency_tex_mult, glossiness_tex_mult, ior_tex_mult, translucency_tex_mult;
  float thickness, scatter_coeff, scatter_direction;
  int subdivs, extra_int, affect_shadows, affect_alpha, translucency_on;
  std::shared_ptr<BaseTexture> color_tex, transparency_tex, glossiness_tex, ior_texture, translucency_tex;

  // Record 0.6 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Color, color, LUtils::Color(1.0f), "color", 1);
    v(Field::Color, fog_color, LUtils::Color(1.0f), "fog_color", 3);
    v(Field::Float, ior, 1.55f, "ior", 8);
    v(Field::Float, extra_float, 1.55f);
    v(Field::Float, cutoff, 0.001f, "cutoff", 18);
    v(Field::Float, fog_color_mult, 1.0f, "fog_color_mult", 9);
    v(Field::Float, glossiness, 1.0f, "glossiness", 10);
    v(Field::Int, extra_int, 5);
    v(Field::Int, subdivs, 8, "subdivs", 20);
    v(Field::IntAsBool, affect_shadows, 0, "affect_shadows", 5);
    v(Field::IntAsBool, affect_alpha, 0, "affect_alpha", 6);
    v(Field::Float, color_tex_mult, 1.0f, "color_tex_mult", 19);
    v(Field::Float, glossiness_tex_mult, 1.0f, "glossiness_tex_mult", 11);
    v(Field::Float, ior_tex_mult, 1.0f, "ior_tex_mult", 12);
    v(Field::IntAsBool, translucency_on, 0, "translucency_on", 7);
    v(Field::Float, thickness, 1000.0f, "thickness", 16);
    v(Field::Float, scatter_coeff, 0.0f, "scatter_coeff", 14);
    v(Field::Float, scatter_direction, 1.0f, "scatter_direction", 15);
    v(Field::Float, translucency_tex_mult, 1.0f, "translucency_tex_mult", 13);
    v(Field::Color, translucency, LUtils::Color(1.0f), "translucency", 4);
    v(Field::OptionalTexture, color_tex, "color_tex", 22, L"color_texture");
    v(Field::OptionalTexture, glossiness_tex, "glossiness_tex", 23, L"glossy_texture");
    v(Field::OptionalTexture, ior_texture, "ior_texture", 24, L"ior_texture");
    v(Field::OptionalTexture, translucency_tex, "translucency_tex", 25, L"translucency_texture");
    v(Field::Color, transparency, LUtils::Color(0.0f), "transparency", 2);
    v(Field::Float, transparency_tex_mult, 1.0f, "transparency_tex_mult", 17);
    v(Field::OptionalTexture, transparency_tex, "transparency_tex", 21, L"transparency_texture");
    v(Field::BaseRecord, static_cast<Base_BRDF &>(*this), Since(6));
  }
};

} // namespace TmkLumoCore
