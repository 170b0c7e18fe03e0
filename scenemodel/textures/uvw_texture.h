// UVWTexture: hands the renderer a UVW generator alone (kind 2, plug-in type
// "TexUVW").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.1: the generator's kind code and record; without a generator
// nothing is stored. Reading resets right after the version word.
class UVWTexture : public BaseTexture {
public:
  UVWTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { uvwgen.reset(); }
  int GetKind() const override { return TextureKind::UVW; }
  std::shared_ptr<BaseTexture> Clone() const override;
  bool IsEqual(const std::shared_ptr<BaseTexture> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexUVW"; }

  std::shared_ptr<BaseUVW> uvwgen;
};

} // namespace TmkLumoCore
