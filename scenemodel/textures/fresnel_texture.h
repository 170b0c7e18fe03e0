// FresnelTexture: a Fresnel blend of two colours with indices of refraction,
// each value with an optional texture and multiplier (kind 1, plug-in type
// "TexFresnel").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.2: the colours, IORs and multipliers, then four optional texture
// slots; 0.1 (colours and IORs only) is read too. Reading resets first.
// Asset children: black_color_tex under "reflection_tex", white_color_tex
// under "refraction_tex", the IOR textures under their own names; the asset
// ends with `old_way` true.
class FresnelTexture : public TableRecord<FresnelTexture, BaseTexture> {
public:
  FresnelTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::Fresnel; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexFresnel"; }

  std::shared_ptr<BaseTexture> black_color_tex, white_color_tex, fresnel_ior_tex, refract_ior_tex;
  LUtils::Color white_color, black_color;
  float fresnel_ior, refract_ior;
  float black_color_tex_mult, white_color_tex_mult, fresnel_ior_tex_mult, refract_ior_tex_mult;

  template <class V> void fields(V &v) {
    v(Field::Color, white_color, LUtils::Color(1.0f), "white_color");
    v(Field::Color, black_color, LUtils::Color(65.0f / 255.0f), "black_color");
    v(Field::Float, fresnel_ior, 1.55f, "fresnel_ior");
    v(Field::Float, refract_ior, 1.55f, "refract_ior");
    v(Field::Float, black_color_tex_mult, 1.0f, "black_color_tex_mult", Since(2));
    v(Field::Float, white_color_tex_mult, 1.0f, "white_color_tex_mult", Since(2));
    v(Field::Float, fresnel_ior_tex_mult, 1.0f, "fresnel_ior_tex_mult", Since(2));
    v(Field::Float, refract_ior_tex_mult, 1.0f, "refract_ior_tex_mult", Since(2));
    v(Field::OptionalTexture, black_color_tex, "black_color_tex", L"reflection_tex", Since(2));
    v(Field::OptionalTexture, white_color_tex, "white_color_tex", L"refraction_tex", Since(2));
    v(Field::OptionalTexture, fresnel_ior_tex, "fresnel_ior_tex", Since(2));
    v(Field::OptionalTexture, refract_ior_tex, "refract_ior_tex", Since(2));
    v.param("old_way", true);
  }
};

} // namespace TmkLumoCore
