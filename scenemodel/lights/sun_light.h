// SunLight: the sun of a sun-and-sky setup (kind 5, plug-in type "SunLight"),
// and DefaultSunLight, the one sun that exists from library load on.
#pragma once

#include <cstdint>
#include <string>

#include "scenemodel/anim/animated_transform.h"
#include "scenemodel/lights/sun_parameters.h"
#include "scenemodel/records/base_light.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.4 (members, then the keyframed transform); reads 0.1 to 0.3,
// which hold a single transform first. `id` names one sun: every reset and
// every Clone gives a fresh UUID text, copies keep it. A writer writes each
// sun once, at "/SunLight" for its first sun and "/SunLight<n>" after n
// others, and keeps id -> url in its sun map for the skies that refer to it.
class SunLight : public TableRecord<SunLight, BaseLight> {
public:
  SunLight() { Reset(); }
  // Default members, then the two texts.
  SunLight(const std::wstring &sunName, const std::wstring &sunId);

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return LightKind::Sun; }
  // A copy with a fresh id: a different sun with the same parameters.
  std::shared_ptr<BaseLight> Clone() const override;
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "SunLight"; }

  LUtils::Vector up_vector;
  float shadowBias, turbidity, water_vapour, intensity_multiplier, size_multiplier;
  float photon_radius, photon_emit_distance, ozone;
  int32_t photonSubdivs, causticSubdivs, shadow_subdivs;
  bool shadows;
  std::wstring id, name;
  bool enabled, invisible;
  AnimatedTransform transform;

  // Record 0.4 in order; the number is the parameter's place in the asset.
  // The texts compare as C strings (up to a zero character).
  template <class V> void fields(V &v) {
    SunParameterFields(v, *this);
    v(Field::CText, id, L"", Since(2));
    v(Field::CText, name, L"", Since(2));
    v(Field::Bool, enabled, true, "enabled", 13, Since(3));
    v(Field::Bool, invisible, false, "invisible", 15, Since(3));
    v(Field::Keyframes, transform, Since(4));
  }
};

// Name and id of the default sun.
extern const wchar_t *const kDefaultSunName;
extern const wchar_t *const kDefaultSunId;

// The process-wide default sun, built when the library loads and never
// replaced; its users change it in place, on the host's script thread.
extern const std::shared_ptr<SunLight> DefaultSunLight;

} // namespace TmkLumoCore
