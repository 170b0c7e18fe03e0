// AColorTexture: a constant colour with alpha (kind 5, plug-in type
// "TexAColor").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.1: the four floats of `color`. Reading resets right after the
// version word. The asset names the colour "texture".
class AColorTexture : public TableRecord<AColorTexture, BaseTexture> {
public:
  AColorTexture() { Reset(); }
  explicit AColorTexture(const LUtils::AColor &c) : color(c) {}

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::AColor; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexAColor"; }

  LUtils::AColor color;

  template <class V> void fields(V &v) { v(Field::AColor, color, LUtils::AColor(1.0f, 1.0f, 1.0f, 1.0f), "texture"); }
};

} // namespace TmkLumoCore
