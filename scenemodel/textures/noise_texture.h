// NoiseTexture: a fractal noise between two colours or colour textures
// (kind 3, plug-in type "TexNoise").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.1: the generator (kind and record, required), the two colour
// textures as optional slots, the two colours, ten floats, three ints.
// Reading resets right after the version word. No value is range-limited.
class NoiseTexture : public BaseTexture {
public:
  NoiseTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return TextureKind::Noise; }
  std::shared_ptr<BaseTexture> Clone() const override;
  bool IsEqual(const std::shared_ptr<BaseTexture> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexNoise"; }

  std::shared_ptr<BaseUVW> uvwgen;
  std::shared_ptr<BaseTexture> color1_tex, color2_tex;
  LUtils::Color color1, color2;
  float persistence, amplitude_ratio, frequency_ratio, frequency1, amplitude1, size, mix_ratio, bias;
  float color1_tex_mult, color2_tex_mult;
  int32_t octaves, noiseType, inflection;
};

} // namespace TmkLumoCore
