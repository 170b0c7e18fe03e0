// GridTexture: a grid of lines over a fill (kind 6, plug-in type "TexGrid").
#pragma once

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// Record 0.2: generator, line and fill textures (each kind and record, all
// required), the two stored floats, the two widths; 0.1 lacks the stored
// floats. Reading resets right after the version word. The stored floats are
// kept, copied and compared but never written to the asset.
class GridTexture : public TableRecord<GridTexture, BaseTexture> {
public:
  GridTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::Grid; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexGrid"; }

  std::shared_ptr<BaseUVW> uvwgen;
  std::shared_ptr<BaseTexture> line_color, fill_color;
  float stored_float_a, stored_float_b;
  float u_width, v_width;

  template <class V> void fields(V &v) {
    v(Field::RequiredUVW, uvwgen, "uvwgen");
    v(Field::RequiredTexture, line_color, "line_color");
    v(Field::RequiredTexture, fill_color, "fill_color");
    v(Field::Float, stored_float_a, 1.0f, Since(2));
    v(Field::Float, stored_float_b, 1.0f, Since(2));
    v(Field::Float, u_width, 0.1f, "u_width");
    v(Field::Float, v_width, 0.1f, "v_width");
  }
};

} // namespace TmkLumoCore
