// ClothTexture: a woven cloth pattern (kind 7, plug-in type "TexCloth").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.2: the generator (kind and record, required), three colours with
// alpha, the two widths, `tile`; 0.1 lacks `tile`. Reading resets right
// after the version word. The asset writes `tile` as both "tile_u" and
// "tile_v".
class ClothTexture : public TableRecord<ClothTexture, BaseTexture> {
public:
  ClothTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::Cloth; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexCloth"; }

  std::shared_ptr<BaseUVW> uvwgen;
  LUtils::AColor gap_color, u_color, v_color;
  float u_width, v_width;
  bool tile;

  template <class V> void fields(V &v) {
    v(Field::RequiredUVW, uvwgen, "uvwgen");
    v(Field::AColor, gap_color, LUtils::AColor(1.0f, 1.0f, 1.0f, 1.0f), "gap_color");
    v(Field::AColor, u_color, LUtils::AColor(0.0f, 0.0f, 0.0f, 1.0f), "u_color");
    v(Field::AColor, v_color, LUtils::AColor(1.0f, 1.0f, 1.0f, 1.0f), "v_color");
    v(Field::Float, u_width, 0.1f, "u_width");
    v(Field::Float, v_width, 0.1f, "v_width");
    v(Field::Bool, tile, true, "tile_u", Since(2));
    v.param("tile_v", tile);
  }
};

} // namespace TmkLumoCore
