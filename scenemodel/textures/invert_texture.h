// InvertTexture: inverts one input texture (kind 9, plug-in type "TexInvert").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.1: the input (kind and record, required), then `invert_alpha`.
// Reading resets right after the version word. The input's asset is written
// under the child name "base_texture" and referred to by "texture".
class InvertTexture : public BaseTexture {
public:
  InvertTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return TextureKind::Invert; }
  std::shared_ptr<BaseTexture> Clone() const override;
  bool IsEqual(const std::shared_ptr<BaseTexture> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexInvert"; }

  std::shared_ptr<BaseTexture> texture;
  bool invert_alpha;
};

} // namespace TmkLumoCore
