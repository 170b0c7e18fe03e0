// MayaDirectLight: the infinite directional light (kind 0, plug-in type
// "MayaLightDirect"), placed by a keyframed transform.
#pragma once

#include <cstdint>
#include <tuple>

#include "scenemodel/anim/animated_transform.h"
#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.4; reads 0.1 to 0.4. The transform is not part of the asset and
// does not take part in IsEqual.
class MayaDirectLight : public BaseLight {
public:
  MayaDirectLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::MayaDirect; }
  std::shared_ptr<BaseLight> Clone() const override { return std::make_shared<MayaDirectLight>(*this); }
  bool IsEqual(const std::shared_ptr<BaseLight> &other) const override;
  void Reset() override;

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

private:
  auto Compared() const {
    return std::tie(color, shadowColor, shadowBias, storedFloatA, storedFloatB, causticSubdivs, photonSubdivs,
                    storedInt, enabled, shadows, shadowSubdivs, shadowRadius);
  }
};

} // namespace TmkLumoCore
