// MayaDirectLight: the infinite directional light (kind 0, plug-in type
// "MayaLightDirect"), placed by a keyframed transform.
#pragma once

#include <cstdint>

#include "scenemodel/anim/animated_transform.h"
#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.4; reads 0.1 to 0.4. The transform is not part of the asset and
// does not take part in IsEqual.
class MayaDirectLight : public TableRecord<MayaDirectLight, BaseLight> {
public:
  MayaDirectLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::MayaDirect; }
  void Reset() override { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "MayaLightDirect"; }

  LUtils::Color color, shadowColor;
  float shadowBias, storedFloatA, storedFloatB;
  uint32_t causticSubdivs, photonSubdivs;
  int32_t storedInt;
  bool enabled, shadows;
  uint32_t shadowSubdivs;
  float shadowRadius;
  AnimatedTransform transform;

  // Record 0.4 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Color, color, LUtils::Color(1.0f), "color", 1);
    v(Field::Color, shadowColor, LUtils::Color(0.0f), "shadowColor", 2);
    v(Field::Float, shadowBias, 0.0f, "shadowBias", 3);
    v(Field::Float, storedFloatA, 1.0f);
    v(Field::Float, storedFloatB, 1.0f);
    v(Field::UInt, causticSubdivs, 1000, "causticSubdivs", 5);
    v(Field::UInt, photonSubdivs, 500, "photonSubdivs", 6);
    v(Field::Int, storedInt, 3);
    v(Field::Bool, enabled, true, "enabled", 8);
    v(Field::Bool, shadows, true, "shadows", 9);
    v(Field::UInt, shadowSubdivs, 8, "shadowSubdivs", 7);
    v(Field::Float, shadowRadius, 0.0f, "shadowRadius", 4);
    v(Field::Keyframes, transform, NotCompared);
  }
};

} // namespace TmkLumoCore
