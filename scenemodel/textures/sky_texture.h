// SkyTexture: the sky of a sun-and-sky setup (kind 12, plug-in type
// "TexSky"), bound to a sun light and by default to DefaultSunLight.
#pragma once

#include <cstdint>
#include <string>

#include "scenemodel/anim/animated_transform.h"
#include "scenemodel/lights/sun_parameters.h"
#include "scenemodel/records/base_light.h"
#include "scenemodel/records/base_texture.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// The sky's sun: its own asset (placed by the sun itself) is written first,
// and the sky's parameter refers to the url the writer's sun map holds for it.
struct SkySunKind : OptionalChildKind<BaseLight, CreateLight> {
  static void Asset(XMLAssetWriter &w, const Member &sun, const std::wstring &childUrl);
  static void Param(XMLAssetWriter &w, const char *name, const Member &sun, const std::wstring &childUrl);
};

namespace Field {
inline constexpr SkySunKind SkySun{};
}

// `sun` is empty or a SunLight; a new or reset sky shares DefaultSunLight.
// The members from up_vector to shadows mirror the sun's parameter set; they
// and `transform` and `stored_flag` are stored and compared but not written
// to the asset, whose one parameter is the sun. `id` names one sky: Reset
// and Clone give a fresh one, copies keep it; ids compare without regard to
// ASCII case.
//
// Record 0.3: flag and the sun's record, the members, `id`, the transform's
// record, a copy of DefaultSunLight's record, and a flag telling whether the
// sky's sun is the default sun. 0.1 (the sun alone) and 0.2 (sun, one
// transform, members) are read too. Reading a 0.3 record loads its copy into
// DefaultSunLight itself (id and name included), in place, and only once the
// whole record has been read; a record that fails leaves DefaultSunLight as
// it was. The sky's asset refers to the url the writer's sun map holds for
// its sun, after the sun has written its own asset (once per writer).
class SkyTexture : public TableRecord<SkyTexture, BaseTexture> {
public:
  SkyTexture() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return TextureKind::Sky; }
  // Clones the sun too (a sun with its own id) and takes a fresh id.
  std::shared_ptr<BaseTexture> Clone() const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "TexSky"; }

  std::shared_ptr<BaseLight> sun;
  AnimatedTransform transform;
  LUtils::Vector up_vector;
  float shadowBias, turbidity, water_vapour, intensity_multiplier, size_multiplier;
  float photon_radius, photon_emit_distance, ozone;
  int32_t photonSubdivs, causticSubdivs, shadow_subdivs;
  bool shadows;
  bool stored_flag;
  std::wstring id;

  // The sun (a flag and its record, without a kind code) and the transform
  // (read at this nesting level) are stored by Serialize and Deserialize.
  template <class V> void fields(V &v) {
    v(Field::SkySun, sun, "sun", ByHand);
    NotInAsset<V> stored(v);
    SunParameterFields(stored, *this);
    v(Field::Bool, stored_flag, false);
    v(Field::TextNoCase, id, L"");
    v(Field::Keyframes, transform, ByHand);
  }
};

} // namespace TmkLumoCore
