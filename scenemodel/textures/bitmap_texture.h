// BitmapTexture: an image-file texture, a UVW generator and a bitmap (kind 0,
// plug-in type "TexBitmap").
#pragma once

#include "scenemodel/records/base_bitmap.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// Record 0.1: both kind codes, the generator's and the bitmap's records,
// then `tile`. Both children are required: without either nothing is
// stored. Reading resets first and creates both children before it reads
// either record. Assets: the generator under "uvwgen", the bitmap under
// "buffer".
class BitmapTexture : public TableRecord<BitmapTexture, BaseTexture> {
public:
  BitmapTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::Bitmap; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexBitmap"; }

  std::shared_ptr<BaseUVW> uvwgen;
  std::shared_ptr<BaseBitmap> bitmap;
  bool tile;

  // The record keeps both kind codes ahead of both children's records, which
  // Serialize and Deserialize write out by hand.
  template <class V> void fields(V &v) {
    v(Field::RequiredUVW, uvwgen, "uvwgen", ByHand);
    v(Field::RequiredBitmap, bitmap, "bitmap", L"buffer", ByHand);
    v(Field::Bool, tile, true, "tile");
  }
};

} // namespace TmkLumoCore
