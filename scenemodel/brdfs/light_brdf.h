// Light_BRDF: the emissive layer (kind 32, plug-in type "BRDFLight").
#pragma once

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.5, the one layer record with a field behind its base record
// (`doubleSided`); minors 1 to 4 are read too. Reading resets first.
// `extra_float` is stored and compared but not exported.
class Light_BRDF : public TableRecord<Light_BRDF, Base_BRDF> {
public:
  Light_BRDF() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return BRDFKind::Light; }
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BRDFLight"; }

  LUtils::Color color, transparency;
  float intensity, extra_float, transparency_tex_mult, color_tex_mult;
  std::shared_ptr<BaseTexture> transparency_tex, color_tex;
  // Non-zero: emits from both sides.
  int doubleSided;

  // Record 0.5 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Color, color, LUtils::Color(1.0f), "color", 1);
    v(Field::Color, transparency, LUtils::Color(0.0f), "transparency", 2);
    v(Field::Float, intensity, 1.0f, "intensity", 3);
    v(Field::Float, extra_float, 1.0f);
    v(Field::Float, color_tex_mult, 1.0f, "color_tex_mult", 5);
    v(Field::Float, transparency_tex_mult, 1.0f, "transparency_tex_mult", 4);
    v(Field::OptionalTexture, color_tex, "color_tex", 7, L"color_texture", PathBefore(3));
    v(Field::OptionalTexture, transparency_tex, "transparency_tex", 8, L"transp_texture", PathBefore(3));
    v(Field::BaseRecord, static_cast<Base_BRDF &>(*this), Since(4));
    v(Field::IntAsBool, doubleSided, 1, "doubleSided", 6, Since(5));
  }
};

} // namespace TmkLumoCore
