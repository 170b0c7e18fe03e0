// Light_BRDF: the emissive layer (kind 32, plug-in type "BRDFLight").
#pragma once

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.5, the one layer record with a field behind its base record
// (`doubleSided`); minors 1 to 4 are read too. Reading resets first.
// `extra_float` is stored and compared but not exported.
class Light_BRDF : public Base_BRDF {
public:
  Light_BRDF() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return BRDFKind::Light; }
  void Reset() override;
  std::shared_ptr<Base_BRDF> Clone() const override;
  bool IsEqual(const std::shared_ptr<Base_BRDF> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BRDFLight"; }

  LUtils::Color color, transparency;
  float intensity, extra_float, transparency_tex_mult, color_tex_mult;
  std::shared_ptr<BaseTexture> transparency_tex, color_tex;
  // Non-zero: emits from both sides.
  int doubleSided;
};

} // namespace TmkLumoCore
