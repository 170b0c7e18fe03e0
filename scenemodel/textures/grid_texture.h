// GridTexture: a grid of lines over a fill (kind 6, plug-in type "TexGrid").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.2: generator, line and fill textures (each kind and record, all
// required), the two stored floats, the two widths; 0.1 lacks the stored
// floats. Reading resets right after the version word. The stored floats are
// kept, copied and compared but never written to the asset.
class GridTexture : public BaseTexture {
public:
  GridTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return TextureKind::Grid; }
  std::shared_ptr<BaseTexture> Clone() const override;
  bool IsEqual(const std::shared_ptr<BaseTexture> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexGrid"; }

  std::shared_ptr<BaseUVW> uvwgen;
  std::shared_ptr<BaseTexture> line_color, fill_color;
  float stored_float_a, stored_float_b;
  float u_width, v_width;
};

} // namespace TmkLumoCore
