// Mirror_BRDF: the sharp mirror reflection layer (kind 16, plug-in type
// "BRDFReflection").
#pragma once

#include "scenemodel/brdfs/base_brdf.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.5; minors 1 to 4 are read too. A new or reset layer owns a new
// default Fresnel texture as `reflection_tex`; reading drops it first, so a
// record without one gives none. `reflection` is exported as the plug-in's
// "transparency" (its complement) and `reflection_tex` with inverted colours.
// `extra_int` is stored and compared but not exported.
class Mirror_BRDF : public Base_BRDF {
public:
  Mirror_BRDF() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return BRDFKind::Mirror; }
  void Reset() override;
  std::shared_ptr<Base_BRDF> Clone() const override;
  bool IsEqual(const std::shared_ptr<Base_BRDF> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "BRDFReflection"; }

  LUtils::Color color, reflection;
  float reflection_tex_mult, color_tex_mult, cutoff;
  int extra_int;
  std::shared_ptr<BaseTexture> reflection_tex, color_tex;
};

} // namespace TmkLumoCore
