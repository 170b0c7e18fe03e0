// InvertTexture: inverts one input texture (kind 9, plug-in type "TexInvert").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// Record 0.1: the input (kind and record, required), then `invert_alpha`.
// Reading resets right after the version word. The input's asset is written
// under the child name "base_texture" and referred to by "texture".
class InvertTexture : public TableRecord<InvertTexture, BaseTexture> {
public:
  InvertTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::Invert; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexInvert"; }

  std::shared_ptr<BaseTexture> texture;
  bool invert_alpha;

  template <class V> void fields(V &v) {
    v(Field::RequiredTexture, texture, "texture", L"base_texture");
    v(Field::Bool, invert_alpha, false, "invert_alpha");
  }
};

} // namespace TmkLumoCore
