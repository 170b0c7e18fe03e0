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
class Glass_BRDF : public Base_BRDF {
public:
  Glass_BRDF() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return BRDFKind::Glass; }
  void Reset() override;
  std::shared_ptr<Base_BRDF> Clone() const override;
  bool IsEqual(const std::shared_ptr<Base_BRDF> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BRDFRefraction"; }

  LUtils::Color color, transparency, fog_color, translucency;
  float ior, extra_float, cutoff, fog_color_mult, glossiness;
  float color_tex_mult, transparency_tex_mult, glossiness_tex_mult, ior_tex_mult, translucency_tex_mult;
  float thickness, scatter_coeff, scatter_direction;
  int subdivs, extra_int, affect_shadows, affect_alpha, translucency_on;
  std::shared_ptr<BaseTexture> color_tex, transparency_tex, glossiness_tex, ior_texture, translucency_tex;
};

} // namespace TmkLumoCore
