// Diffuse_BRDF: the diffuse layer (kind 2, plug-in type "BRDFDiffuse").
#pragma once

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.3; minors 1 (texture file paths) and 2 (no base record) are read
// too. Reading resets first.
class Diffuse_BRDF : public Base_BRDF {
public:
  Diffuse_BRDF() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return BRDFKind::Diffuse; }
  void Reset() override;
  std::shared_ptr<Base_BRDF> Clone() const override;
  bool IsEqual(const std::shared_ptr<Base_BRDF> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BRDFDiffuse"; }

  LUtils::Color color, transparency;
  float color_tex_mult, transparency_tex_mult;
  std::shared_ptr<BaseTexture> color_tex, transparency_tex;
};

} // namespace TmkLumoCore
