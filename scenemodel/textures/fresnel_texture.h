// FresnelTexture: a Fresnel blend of two colours with indices of refraction,
// each value with an optional texture and multiplier (kind 1, plug-in type
// "TexFresnel").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.2: the colours, IORs and multipliers, then four optional texture
// slots; 0.1 (colours and IORs only) is read too. Reading resets first.
// Asset children: black_color_tex under "reflection_tex", white_color_tex
// under "refraction_tex", the IOR textures under their own names; the asset
// ends with `old_way` true.
class FresnelTexture : public BaseTexture {
public:
  FresnelTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return TextureKind::Fresnel; }
  std::shared_ptr<BaseTexture> Clone() const override;
  bool IsEqual(const std::shared_ptr<BaseTexture> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexFresnel"; }

  std::shared_ptr<BaseTexture> black_color_tex, white_color_tex, fresnel_ior_tex, refract_ior_tex;
  LUtils::Color white_color, black_color;
  float fresnel_ior, refract_ior;
  float black_color_tex_mult, white_color_tex_mult, fresnel_ior_tex_mult, refract_ior_tex_mult;
};

} // namespace TmkLumoCore
