// Diffuse_BRDF: the diffuse layer (kind 2, plug-in type "BRDFDiffuse").
#pragma once

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.3; minors 1 (texture file paths) and 2 (no base record) are read
// too. Reading resets first.
class Diffuse_BRDF : public TableRecord<Diffuse_BRDF, Base_BRDF> {
public:
  // Holds the diffuse layer's values and lists them once in fields(), so that a member's kind,
  // default and asset name stay together for reset, record and export. The constructor must call
  // Reset, as the float members have no initialisers.
  Diffuse_BRDF() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return BRDFKind::Diffuse; }
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BRDFDiffuse"; }

  LUtils::Color color, transparency;
  float color_tex_mult, transparency_tex_mult;
  std::shared_ptr<BaseTexture> color_tex, transparency_tex;

  // The order here is the record's order, so moving a line changes how stored records are read.
  template <class V> void fields(V &v) {
    v(Field::Color, color, LUtils::Color(0.5f), "color");
    v(Field::Color, transparency, LUtils::Color(0.0f), "transparency");
    v(Field::Float, color_tex_mult, 1.0f, "color_tex_mult");
    v(Field::Float, transparency_tex_mult, 1.0f, "transparency_tex_mult");
    // Minor 1 holds a file path here, minors 2 and 3 a texture slot.
    v(Field::OptionalTexture, color_tex, "color_tex", L"color_texture", PathBefore(2));
    v(Field::OptionalTexture, transparency_tex, "transparency_tex", L"transparency_texture", PathBefore(2));
    // Minors 1 and 2 end before this point.
    v(Field::BaseRecord, static_cast<Base_BRDF &>(*this), Since(3));
  }
};

} // namespace TmkLumoCore
