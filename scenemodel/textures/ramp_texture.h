// RampTexture: a ramp placed by a UVW generator over one colour texture
// (kind 11, plug-in type "TexRamp").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.1: the generator (kind and record), the colour texture (kind and
// record), then the five values; both children are required. Reading resets
// right after the version word. `colors` and `positions` are single values.
class RampTexture : public BaseTexture {
public:
  RampTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return TextureKind::Ramp; }
  std::shared_ptr<BaseTexture> Clone() const override;
  bool IsEqual(const std::shared_ptr<BaseTexture> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexRamp"; }

  std::shared_ptr<BaseUVW> uvwgen;
  std::shared_ptr<BaseTexture> colors;
  float positions, u_wave, v_wave;
  int32_t type, interpolation;
};

} // namespace TmkLumoCore
