// BulgeTexture: the bulge pattern (kind 8, plug-in type "TexBulge").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// Record 0.1: the generator (kind and record, required), the two widths.
// Without a generator Serialize fails after writing the version word.
// Reading resets right after the version word.
class BulgeTexture : public TableRecord<BulgeTexture, BaseTexture> {
public:
  BulgeTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::Bulge; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexBulge"; }

  std::shared_ptr<BaseUVW> uvwgen;
  float u_width, v_width;

  template <class V> void fields(V &v) {
    v(Field::RequiredUVW, uvwgen, "uvwgen");
    v(Field::Float, u_width, 0.1f, "u_width");
    v(Field::Float, v_width, 0.1f, "v_width");
  }
};

} // namespace TmkLumoCore
