// BulgeTexture: the bulge pattern (kind 8, plug-in type "TexBulge").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.1: the generator (kind and record, required), the two widths.
// Without a generator Serialize fails after writing the version word.
// Reading resets right after the version word.
class BulgeTexture : public BaseTexture {
public:
  BulgeTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return TextureKind::Bulge; }
  std::shared_ptr<BaseTexture> Clone() const override;
  bool IsEqual(const std::shared_ptr<BaseTexture> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexBulge"; }

  std::shared_ptr<BaseUVW> uvwgen;
  float u_width, v_width;
};

} // namespace TmkLumoCore
