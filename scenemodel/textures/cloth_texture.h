// ClothTexture: a woven cloth pattern (kind 7, plug-in type "TexCloth").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.2: the generator (kind and record, required), three colours with
// alpha, the two widths, `tile`; 0.1 lacks `tile`. Reading resets right
// after the version word. The asset writes `tile` as both "tile_u" and
// "tile_v".
class ClothTexture : public BaseTexture {
public:
  ClothTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return TextureKind::Cloth; }
  std::shared_ptr<BaseTexture> Clone() const override;
  bool IsEqual(const std::shared_ptr<BaseTexture> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexCloth"; }

  std::shared_ptr<BaseUVW> uvwgen;
  LUtils::AColor gap_color, u_color, v_color;
  float u_width, v_width;
  bool tile;
};

} // namespace TmkLumoCore
