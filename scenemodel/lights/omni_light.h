// OmniLight: the point light (kind 2, plug-in type "LightOmni").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.4; reads 0.1 to 0.4. Intensity and decay go out as stored.
class OmniLight : public TableRecord<OmniLight, BaseLight> {
public:
  // The scalar members have no initialisers, so this call is what gives them values. Inside a
  // constructor the virtual call resolves to this class's own Reset.
  OmniLight() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::Omni; }
  // The defaults are kept in the fields table below, so a changed default is edited there and not
  // here.
  void Reset() override { ResetFields(*this); }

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

  // Record 0.4 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    // The order of these entries is the stored layout, so moving, adding or removing one changes
    // what existing records mean. The number at the end is independent of it: shadowSubdivs is the
    // fourteenth entry but takes place 11 in the asset.
    v(Field::Color, color, LUtils::Color(1.0f), "color", 1);
    v(Field::Color, shadowColor, LUtils::Color(0.0f), "shadowColor", 2);
    v(Field::Float, cutoffThreshold, 0.005f, "cutoffThreshold", 3);
    v(Field::Float, shadowBias, 0.0f, "shadowBias", 4);
    v(Field::Float, decay, 0.0f, "decay", 5);
    v(Field::Float, intensity, 30.0f, "intensity", 6);
    // With no name or place this entry lives in the record only, like storedInt; the 18 entries
    // therefore fill asset places 1 to 16 without a gap.
    v(Field::Float, storedFloat, 1.0f);
    v(Field::Int, units, 0, "units", 8);
    v(Field::UInt, photonSubdivs, 500, "photonSubdivs", 9);
    v(Field::UInt, causticSubdivs, 1000, "causticSubdivs", 10);
    v(Field::Int, storedInt, 3);
    v(Field::Bool, enabled, true, "enabled", 12);
    v(Field::Bool, shadows, true, "shadows", 13);
    v(Field::UInt, shadowSubdivs, 8, "shadowSubdivs", 11);
    v(Field::Float, shadowRadius, 0.0f, "shadowRadius", 7);
    v(Field::Transform, transform, LUtils::Transform(1), "transform", 16);
    // Older records end before the two affect flags, hence the version mark.
    v(Field::Bool, affectDiffuse, true, "affectDiffuse", 14, Since(4));
    v(Field::Bool, affectSpecular, true, "affectSpecular", 15, Since(4));
  }
};

} // namespace TmkLumoCore
