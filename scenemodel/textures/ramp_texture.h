// RampTexture: a ramp placed by a UVW generator over one colour texture
// (kind 11, plug-in type "TexRamp").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"

namespace TmkLumoCore {

// Record 0.1: the generator (kind and record), the colour texture (kind and
// record), then the five values; both children are required. Reading resets
// right after the version word. `colors` and `positions` are single values.
class RampTexture : public TableRecord<RampTexture, BaseTexture> {
public:
  RampTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::Ramp; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexRamp"; }

  std::shared_ptr<BaseUVW> uvwgen;
  std::shared_ptr<BaseTexture> colors;
  float positions, u_wave, v_wave;
  int32_t type, interpolation;

  template <class V> void fields(V &v) {
    v(Field::RequiredUVW, uvwgen, "uvwgen");
    v(Field::RequiredTexture, colors, "colors");
    v(Field::Float, positions, 0.5f, "positions");
    v(Field::Float, u_wave, 0.0f, "u_wave");
    v(Field::Float, v_wave, 0.0f, "v_wave");
    v(Field::Int, type, 0, "type");
    v(Field::Int, interpolation, 1, "interpolation");
  }
};

} // namespace TmkLumoCore
