// The glossy reflection layers Phong_BRDF (kind 8) and Blinn_BRDF (kind 4):
// twins that share fields, defaults, records and asset ("BRDFReflection")
// and differ only in their kind, so they are never IsEqual to each other.
#pragma once

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/brdfs/reflection_texture.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.6; minors 1 to 5 are read too (they store no
// `reflection_tex_mult`, which stays 1.0). A new or reset layer owns a new
// default Fresnel texture as `reflection_tex`; reading drops it first.
// `reflection` is exported as the plug-in's "transparency" (its complement)
// and `reflection_tex` with inverted colours. `extra_int` is stored and
// compared but not exported.
class GlossyBRDF : public Base_BRDF {
public:
  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BRDFReflection"; }

  LUtils::Color color, reflection;
  float hilightGlossiness, reflectionGlossiness, cutoff;
  float hilightGlossiness_tex_mult, reflectionGlossiness_tex_mult, color_tex_mult, reflection_tex_mult;
  float anisotropy, anisotropy_rotation;
  int subdivs, extra_int, back_side;
  std::shared_ptr<BaseTexture> hilightGlossiness_tex, reflectionGlossiness_tex, color_tex, reflection_tex;

  // Record 0.6 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Color, color, LUtils::Color(1.0f), "color", 1);
    v(Field::ComplementColor, reflection, LUtils::Color(1.0f), "transparency", 2);
    v(Field::Float, hilightGlossiness, 1.0f, "hilightGlossiness", 3);
    v(Field::Float, reflectionGlossiness, 1.0f, "reflectionGlossiness", 4);
    v(Field::Float, cutoff, 0.01f, "cutoff", 5);
    v(Field::Int, subdivs, 8, "subdivs", 6);
    v(Field::Int, back_side, 0, "back_side", 7);
    v(Field::Int, extra_int, 5);
    v(Field::Float, color_tex_mult, 1.0f, "color_tex_mult", 8);
    v(Field::Float, hilightGlossiness_tex_mult, 1.0f, "hilightGlossiness_tex_mult", 9);
    v(Field::Float, reflectionGlossiness_tex_mult, 1.0f, "reflectionGlossiness_tex_mult", 10);
    v(Field::Float, reflection_tex_mult, 1.0f, "transparency_tex_mult", 11);
    v(Field::OptionalTexture, color_tex, "color_tex", 14, L"color_texture");
    v(Field::OptionalTexture, hilightGlossiness_tex, "hilightGlossiness_tex", 15, L"hilight_glossiness_texture");
    v(Field::OptionalTexture, reflectionGlossiness_tex, "reflectionGlossiness_tex", 16,
      L"reflection_glossiness_texture");
    v(Field::InvertedTexture, reflection_tex, "transparency_tex", 17, L"transparency_texture");
    v(Field::Float, anisotropy, 0.0f, "anisotropy", 12);
    v(Field::Float, anisotropy_rotation, 0.0f, "anisotropy_rotation", 13);
    v(Field::BaseRecord, static_cast<Base_BRDF &>(*this));
  }

protected:
  GlossyBRDF() = default;
};

class Phong_BRDF : public TableRecord<Phong_BRDF, GlossyBRDF, Base_BRDF> {
public:
  Phong_BRDF() { Reset(); }
  int GetKind() const override { return BRDFKind::Phong; }
};

class Blinn_BRDF : public TableRecord<Blinn_BRDF, GlossyBRDF, Base_BRDF> {
public:
  Blinn_BRDF() { Reset(); }
  int GetKind() const override { return BRDFKind::Blinn; }
};

} // namespace TmkLumoCore
