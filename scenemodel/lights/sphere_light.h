// SphereLight: the spherical light (kind 7). It is stored, read, copied and
// compared like every light but has no asset: its XML side is the base's,
// which writes nothing.
#pragma once

#include <cstdint>

#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.2; reads 0.1 (without the last three flags) and 0.2.
class SphereLight : public TableRecord<SphereLight, BaseLight> {
public:
  SphereLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::Sphere; }
  void Reset() override { ResetFields(*this); }

  LUtils::Transform transform;
  LUtils::Color color, shadowColor;
  float shadowBias, cutoffThreshold, intensity, radius;
  uint32_t photonSubdivs, causticSubdivs, units, shadowSubdivs;
  bool enabled, shadows, invisible, noDecay, storeWithIrradianceMap;
  bool affectDiffuse, affectSpecular, affectReflections;

  template <class V> void fields(V &v) {
    v(Field::Transform, transform, LUtils::Transform(1));
    v(Field::Color, color, LUtils::Color(1.0f));
    v(Field::Color, shadowColor, LUtils::Color(0.0f));
    v(Field::Float, shadowBias, 0.0f);
    v(Field::Float, cutoffThreshold, 0.005f);
    v(Field::Float, intensity, 1.0f);
    v(Field::Float, radius, 1.0f);
    v(Field::UInt, photonSubdivs, 500);
    v(Field::UInt, causticSubdivs, 1000);
    v(Field::UInt, units, 0);
    v(Field::UInt, shadowSubdivs, 8);
    v(Field::Bool, enabled, true);
    v(Field::Bool, shadows, true);
    v(Field::Bool, invisible, false);
    v(Field::Bool, noDecay, false);
    v(Field::Bool, storeWithIrradianceMap, false);
    v(Field::Bool, affectDiffuse, true, Since(2));
    v(Field::Bool, affectSpecular, true, Since(2));
    v(Field::Bool, affectReflections, true, Since(2));
  }
};

} // namespace TmkLumoCore
