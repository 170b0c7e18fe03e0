// CheckerTexture: a checkerboard of two colour textures (kind 4, plug-in
// type "TexChecker").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// Reset builds a complete default pattern with three new children: white
// and black AColorTextures and a planar world generator. Record 0.2: the
// generator, white and black textures (each kind and record, all required),
// the two tile flags, then the two stored floats; 0.1 lacks the stored
// floats. Reading resets right after the version word. The stored floats
// are kept, copied and compared but never written to the asset.
class CheckerTexture : public TableRecord<CheckerTexture, BaseTexture> {
public:
  CheckerTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return TextureKind::Checker; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexChecker"; }

  std::shared_ptr<BaseUVW> uvwgen;
  std::shared_ptr<BaseTexture> white_color, black_color;
  float stored_float_a, stored_float_b;
  bool tile_u, tile_v;

  template <class V> void fields(V &v) {
    v(Field::RequiredUVW, uvwgen, "uvwgen");
    v(Field::RequiredTexture, white_color, "white_color");
    v(Field::RequiredTexture, black_color, "black_color");
    v(Field::Bool, tile_u, true, "tile_u");
    v(Field::Bool, tile_v, true, "tile_v");
    v(Field::Float, stored_float_a, 1.0f, Since(2));
    v(Field::Float, stored_float_b, 1.0f, Since(2));
  }
};

} // namespace TmkLumoCore
