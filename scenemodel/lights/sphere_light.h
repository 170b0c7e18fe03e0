// SphereLight: the spherical light (kind 7). It is stored, read, copied and
// compared like every light but has no asset: its XML side is the base's,
// which writes nothing.
#pragma once

#include <cstdint>
#include <tuple>

#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.2; reads 0.1 (without the last three flags) and 0.2.
class SphereLight : public BaseLight {
public:
  SphereLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::Sphere; }
  std::shared_ptr<BaseLight> Clone() const override { return std::make_shared<SphereLight>(*this); }
  bool IsEqual(const std::shared_ptr<BaseLight> &other) const override;
  void Reset() override;

  LUtils::Transform transform;
  LUtils::Color color, shadowColor;
  float shadowBias, cutoffThreshold, intensity, radius;
  uint32_t photonSubdivs, causticSubdivs, units, shadowSubdivs;
  bool enabled, shadows, invisible, noDecay, storeWithIrradianceMap;
  bool affectDiffuse, affectSpecular, affectReflections;

private:
  auto Members() const {
    return std::tie(transform, color, shadowColor, shadowBias, cutoffThreshold, intensity, radius, photonSubdivs,
                    causticSubdivs, units, shadowSubdivs, enabled, shadows, invisible, noDecay,
                    storeWithIrradianceMap, affectDiffuse, affectSpecular, affectReflections);
  }
};

} // namespace TmkLumoCore
