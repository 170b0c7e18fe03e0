// OmniLight: the point light (kind 2, plug-in type "LightOmni").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.4; reads 0.1 to 0.4. Intensity and decay go out as stored.
class OmniLight : public BaseLight {
public:
  OmniLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::Omni; }
  std::shared_ptr<BaseLight> Clone() const override { return std::make_shared<OmniLight>(*this); }
  bool IsEqual(const std::shared_ptr<BaseLight> &other) const override;
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "LightOmni"; }

  LUtils::Color color, shadowColor;
  float cutoffThreshold, shadowBias, decay, intensity, storedFloat;
  int32_t units;
  uint32_t photonSubdivs, causticSubdivs;
  int32_t storedInt;
  bool enabled, shadows;
  uint32_t shadowSubdivs;
  float shadowRadius;
  LUtils::Transform transform;
  bool affectDiffuse, affectSpecular;
};

} // namespace TmkLumoCore
