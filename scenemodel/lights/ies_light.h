// IESLight: the photometric light (kind 6, plug-in type "LightIES") that
// names an IES profile file; the scene model neither opens nor checks it.
#pragma once

#include <cstdint>
#include <string>

#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.3; reads 0.1 to 0.3. ies_file is stored as UTF-8.
class IESLight : public TableRecord<IESLight, BaseLight> {
public:
  IESLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::IES; }
  void Reset() override { ResetFields(*this); }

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

  // Record 0.3 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Transform, transform, LUtils::Transform(1), "transform", 1);
    v(Field::Color, color, LUtils::Color(1.0f), "color", 2);
    v(Field::Color, shadowColor, LUtils::Color(0.0f), "shadowColor", 3);
    v(Field::Color, filter_color, LUtils::Color(1.0f), "filter_color", 4);
    v(Field::Float, shadowBias, 0.0f, "shadowBias", 5);
    v(Field::Float, cutoffThreshold, 0.005f, "cutoffThreshold", 6);
    v(Field::UInt, photonSubdivs, 8, "photonSubdivs", 8);
    v(Field::UInt, causticSubdivs, 1000, "causticSubdivs", 9);
    v(Field::UInt, shadow_subdivs, 8, "shadow_subdivs", 10);
    v(Field::Bool, enabled, true, "enabled", 11);
    v(Field::Bool, shadows, true, "shadows", 12);
    v(Field::Bool, soft_shadows, false, "soft_shadows", 13);
    v(Field::Text, ies_file, L"", "ies_file", 16);
    v(Field::Bool, affectDiffuse, true, "affectDiffuse", 14, Since(2));
    v(Field::Bool, affectSpecular, true, "affectSpecular", 15, Since(2));
    v(Field::Float, intensity, 1.0f, "intensity", 7, Since(3));
  }
};

} // namespace TmkLumoCore
