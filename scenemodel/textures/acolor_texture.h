// AColorTexture: a constant colour with alpha (kind 5, plug-in type
// "TexAColor").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.1: the four floats of `color`. Reading resets right after the
// version word. The asset names the colour "texture".
class AColorTexture : public BaseTexture {
public:
  AColorTexture() { Reset(); }
  explicit AColorTexture(const LUtils::AColor &c) : color(c) {}

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { color = LUtils::AColor(1.0f, 1.0f, 1.0f, 1.0f); }
  int GetKind() const override { return TextureKind::AColor; }
  std::shared_ptr<BaseTexture> Clone() const override { return std::make_shared<AColorTexture>(*this); }
  bool IsEqual(const std::shared_ptr<BaseTexture> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexAColor"; }

  LUtils::AColor color;
};

} // namespace TmkLumoCore
