// UVWTexture: hands the renderer a UVW generator alone (kind 2, plug-in type
// "TexUVW").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// Record 0.1: the generator's kind code and record; without a generator
// nothing is stored. Reading resets right after the version word.
class UVWTexture : public TableRecord<UVWTexture, BaseTexture> {
public:
  UVWTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::UVW; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexUVW"; }

  std::shared_ptr<BaseUVW> uvwgen;

  template <class V> void fields(V &v) { v(Field::RequiredUVW, uvwgen, "uvwgen"); }
};

} // namespace TmkLumoCore
