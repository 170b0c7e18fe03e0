// NoiseTexture: a fractal noise between two colours or colour textures
// (kind 3, plug-in type "TexNoise").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.1: the generator (kind and record, required), the two colour
// textures as optional slots, the two colours, ten floats, three ints.
// Reading resets right after the version word. No value is range-limited.
class NoiseTexture : public TableRecord<NoiseTexture, BaseTexture> {
public:
  NoiseTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return TextureKind::Noise; }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexNoise"; }

  std::shared_ptr<BaseUVW> uvwgen;
  std::shared_ptr<BaseTexture> color1_tex, color2_tex;
  LUtils::Color color1, color2;
  float persistence, amplitude_ratio, frequency_ratio, frequency1, amplitude1, size, mix_ratio, bias;
  float color1_tex_mult, color2_tex_mult;
  int32_t octaves, noiseType, inflection;

  template <class V> void fields(V &v) {
    v(Field::RequiredUVW, uvwgen, "uvwgen");
    v(Field::OptionalTexture, color1_tex, "color1_tex");
    v(Field::OptionalTexture, color2_tex, "color2_tex");
    v(Field::Color, color1, LUtils::Color(1.0f), "color1");
    v(Field::Color, color2, LUtils::Color(0.0f), "color2");
    v(Field::Float, persistence, 1.0f, "persistence");
    v(Field::Float, amplitude_ratio, 1.0f, "amplitude_ratio");
    v(Field::Float, frequency_ratio, 2.0f, "frequency_ratio");
    v(Field::Float, frequency1, 1.0f, "frequency1");
    v(Field::Float, amplitude1, 1.0f, "amplitude1");
    v(Field::Float, size, 1.0f, "size");
    v(Field::Float, mix_ratio, 0.5f, "mix_ratio");
    v(Field::Float, bias, 0.0f, "bias");
    v(Field::Float, color1_tex_mult, 1.0f, "color1_tex_mult");
    v(Field::Float, color2_tex_mult, 1.0f, "color2_tex_mult");
    v(Field::Int, octaves, 3, "octaves");
    v(Field::Int, noiseType, 0, "noiseType");
    v(Field::Int, inflection, 0, "inflection");
  }
};

} // namespace TmkLumoCore
