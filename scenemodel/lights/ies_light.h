// IESLight: the photometric light (kind 6, plug-in type "LightIES") that
// names an IES profile file; the scene model neither opens nor checks it.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.3; reads 0.1 to 0.3. ies_file is stored as UTF-8.
class IESLight : public BaseLight {
public:
  IESLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::IES; }
  std::shared_ptr<BaseLight> Clone() const override { return std::make_shared<IESLight>(*this); }
  bool IsEqual(const std::shared_ptr<BaseLight> &other) const override;
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "LightIES"; }

  LUtils::Transform transform;
  LUtils::Color color, shadowColor, filter_color;
  float shadowBias, cutoffThreshold;
  uint32_t photonSubdivs, causticSubdivs, shadow_subdivs;
  bool enabled, shadows, soft_shadows;
  std::wstring ies_file;
  bool affectDiffuse, affectSpecular;
  float intensity;

private:
  auto Members() const {
    return std::tie(transform, color, shadowColor, filter_color, shadowBias, cutoffThreshold, photonSubdivs,
                    causticSubdivs, shadow_subdivs, enabled, shadows, soft_shadows, ies_file, affectDiffuse,
                    affectSpecular, intensity);
  }
};

} // namespace TmkLumoCore
