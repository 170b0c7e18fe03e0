// BlendTexture: mixes two input textures by an amount (kind 10, plug-in type
// "TexBlend").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// Record 0.2: each input as an optional slot followed, only when present, by
// its stored float; then `blend_amount`. 0.1 has the slots without the
// floats. Reading resets right after the version word. The stored floats
// are kept, copied and compared but never written to the asset.
class BlendTexture : public TableRecord<BlendTexture, BaseTexture> {
public:
  BlendTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::Blend; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexBlend"; }

  std::shared_ptr<BaseTexture> color_a, color_b;
  float stored_float_a, stored_float_b;
  float blend_amount;

  template <class V> void fields(V &v) {
    v(Field::OptionalTexture, color_a, "color_a");
    v(Field::Float, stored_float_a, 1.0f, Since(2), OnlyWith(color_a));
    v(Field::OptionalTexture, color_b, "color_b");
    v(Field::Float, stored_float_b, 1.0f, Since(2), OnlyWith(color_b));
    v(Field::Float, blend_amount, 0.5f, "blend_amount");
  }
};

} // namespace TmkLumoCore
