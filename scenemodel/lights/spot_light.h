// SpotLight: the spot light with barn doors (kind 4, plug-in type "LightSpot").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.4; reads 0.1 to 0.4. Angles, barn doors and intensity go out as stored.
class SpotLight : public BaseLight {
public:
  SpotLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::Spot; }
  std::shared_ptr<BaseLight> Clone() const override { return std::make_shared<SpotLight>(*this); }
  bool IsEqual(const std::shared_ptr<BaseLight> &other) const override;
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "LightSpot"; }

  LUtils::Color color, shadowColor;
  float cutoffThreshold, barnDoorLeft, barnDoorRight, barnDoorTop, barnDoorBottom;
  float shadowBias, decay, intensity, storedFloat;
  int32_t units;
  uint32_t photonSubdivs, causticSubdivs;
  int32_t storedInt;
  bool enabled, barnDoor, shadows;
  uint32_t shadowSubdivs;
  float shadowRadius;
  LUtils::Transform transform;
  float coneAngle, penumbraAngle;
  bool affectDiffuse, affectSpecular;
};

} // namespace TmkLumoCore
