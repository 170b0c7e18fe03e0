// RectangleLight: the area light (kind 3, plug-in type "LightRectangle").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.4; reads 0.1 to 0.4. Sizes and intensity go out as stored.
class RectangleLight : public BaseLight {
public:
  RectangleLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::Rectangle; }
  std::shared_ptr<BaseLight> Clone() const override { return std::make_shared<RectangleLight>(*this); }
  bool IsEqual(const std::shared_ptr<BaseLight> &other) const override;
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "LightRectangle"; }

  LUtils::Color color, shadowColor;
  float cutoffThreshold, shadowBias, intensity, storedFloat;
  int32_t units;
  uint32_t subdivs, causticSubdivs, photonSubdivs;
  int32_t storedInt;
  bool doubleSided, invisible, lightPortal, noDecay, enabled, storeWithIrradianceMap, ignoreLightNormals, shadows;
  LUtils::Transform transform;
  float u_size, v_size;
  bool affectDiffuse, affectSpecular, affectReflections;
};

} // namespace TmkLumoCore
