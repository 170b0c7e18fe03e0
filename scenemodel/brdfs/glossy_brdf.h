// The glossy reflection layers Phong_BRDF (kind 8) and Blinn_BRDF (kind 4):
// twins that share fields, defaults, records and asset ("BRDFReflection")
// and differ only in their kind, so they are never IsEqual to each other.
#pragma once

#include "scenemodel/brdfs/base_brdf.h"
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
  bool IsEqual(const std::shared_ptr<Base_BRDF> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BRDFReflection"; }

  LUtils::Color color, reflection;
  float hilightGlossiness, reflectionGlossiness, cutoff;
  float hilightGlossiness_tex_mult, reflectionGlossiness_tex_mult, color_tex_mult, reflection_tex_mult;
  float anisotropy, anisotropy_rotation;
  int subdivs, extra_int, back_side;
  std::shared_ptr<BaseTexture> hilightGlossiness_tex, reflectionGlossiness_tex, color_tex, reflection_tex;

protected:
  GlossyBRDF() = default;
  // Replaces the present textures of a copy by deep copies.
  void CloneTextures();
};

class Phong_BRDF : public GlossyBRDF {
public:
  Phong_BRDF() { Reset(); }
  int GetKind() const override { return BRDFKind::Phong; }
  std::shared_ptr<Base_BRDF> Clone() const override;
};

class Blinn_BRDF : public GlossyBRDF {
public:
  Blinn_BRDF() { Reset(); }
  int GetKind() const override { return BRDFKind::Blinn; }
  std::shared_ptr<Base_BRDF> Clone() const override;
};

} // namespace TmkLumoCore
