// Mirror_BRDF: the sharp mirror reflection layer (kind 16, plug-in type
// "BRDFReflection").
#pragma once

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/brdfs/reflection_texture.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.5; minors 1 to 4 are read too. A new or reset layer owns a new
// default Fresnel texture as `reflection_tex`; reading drops it first, so a
// record without one gives none. `reflection` is exported as the plug-in's
// "transparency" (its complement) and `reflection_tex` with inverted colours.
// `extra_int` is stored and compared but not exported.
class Mirror_BRDF : public TableRecord<Mirror_BRDF, Base_BRDF> {
public:
  Mirror_BRDF() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return BRDFKind::Mirror; }
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BRDFReflection"; }

  LUtils::Color color, reflection;
  float reflection_tex_mult, color_tex_mult, cutoff;
  int extra_int;
  std::shared_ptr<BaseTexture> reflection_tex, color_tex;

  // Record 0.5 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Color, color, LUtils::Color(1.0f), "color", 1);
    v(Field::ComplementColor, reflection, LUtils::Color(1.0f), "transparency", 2);
    v(Field::Float, reflection_tex_mult, 1.0f, "transparency_tex_mult", 4);
    v(Field::Float, cutoff, 0.01f, "cutoff", 5);
    v(Field::Int, extra_int, 1);
    v(Field::Float, color_tex_mult, 1.0f, "color_tex_mult", 3);
    v(Field::InvertedTexture, reflection_tex, "transparency_tex", 6, L"transparency_texture");
    v(Field::OptionalTexture, color_tex, "color_tex", 7, L"color_texture");
    v(Field::BaseRecord, static_cast<Base_BRDF &>(*this));
  }
};

} // namespace TmkLumoCore
