// SpotLight: the spot light with barn doors (kind 4, plug-in type "LightSpot").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.4; reads 0.1 to 0.4. Angles, barn doors and intensity go out as stored.
class SpotLight : public TableRecord<SpotLight, BaseLight> {
public:
  // Reset has to run here because the scalar members have no initialisers of their own.
  SpotLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::Spot; }
  void Reset() override { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "LightSpot"; }

  LUtils::Color color, shadowColor;
  float cutoffThreshold, barnDoorLeft, barnDoorRight, barnDoorTop, barnDoorBottom;
  // storedFloat and, further down, storedInt are kept so that a record survives reading and
  // writing; neither is named for the asset.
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

  // Record 0.4 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    // Calls run in record order, and the last number places the parameter in the asset. The two
    // diverge after intensity: shadowSubdivs is entry 19 but place 17, and transform is entry 21
    // but place 23.
    v(Field::Color, color, LUtils::Color(1.0f), "color", 1);
    v(Field::Color, shadowColor, LUtils::Color(0.0f), "shadowColor", 2);
    v(Field::Float, cutoffThreshold, 0.005f, "cutoffThreshold", 3);
    // The four barn door values are stored and named whether or not the barnDoor switch is on, so
    // turning it off does not lose them.
    v(Field::Float, barnDoorLeft, 20.0f, "barnDoorLeft", 4);
    v(Field::Float, barnDoorRight, 20.0f, "barnDoorRight", 5);
    v(Field::Float, barnDoorTop, 20.0f, "barnDoorTop", 6);
    v(Field::Float, barnDoorBottom, 20.0f, "barnDoorBottom", 7);
    v(Field::Float, shadowBias, 0.0f, "shadowBias", 8);
    v(Field::Float, decay, 0.0f, "decay", 9);
    v(Field::Float, intensity, 50.0f, "intensity", 10);
    // This entry takes no asset place, which is why intensity has 10 and the next places, 11 to
    // 13, go to shadowRadius and the two angles.
    v(Field::Float, storedFloat, 1.0f);
    v(Field::Int, units, 0, "units", 14);
    v(Field::UInt, photonSubdivs, 500, "photonSubdivs", 15);
    v(Field::UInt, causticSubdivs, 1000, "causticSubdivs", 16);
    v(Field::Int, storedInt, 3);
    v(Field::Bool, enabled, true, "enabled", 18);
    v(Field::Bool, barnDoor, false, "barnDoor", 19);
    v(Field::Bool, shadows, true, "shadows", 20);
    v(Field::UInt, shadowSubdivs, 8, "shadowSubdivs", 17);
    v(Field::Float, shadowRadius, 0.0f, "shadowRadius", 11);
    v(Field::Transform, transform, LUtils::Transform(1), "transform", 23);
    v(Field::Float, coneAngle, 1.0f, "coneAngle", 12);
    v(Field::Float, penumbraAngle, 0.0f, "penumbraAngle", 13);
    // Records before 0.4 lack these two flags; a later addition likewise needs its own version
    // mark and a place after them.
    v(Field::Bool, affectDiffuse, true, "affectDiffuse", 21, Since(4));
    v(Field::Bool, affectSpecular, true, "affectSpecular", 22, Since(4));
  }
};

} // namespace TmkLumoCore
