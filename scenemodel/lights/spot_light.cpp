// SpotLight: record versions 0.1 to 0.4 and the asset.
#include "scenemodel/lights/spot_light.h"

#include <tuple>

#include "scenemodel/lights/light_fields.h"

namespace TmkLumoCore {

namespace {

// Record runs in stored order.
struct SpotLightLayout {
  // Each run is a template on the light type, so a const light yields const references for writing
  // or comparing and a mutable one yields references that can be read into. The order inside each
  // tie is the stored order and must not be rearranged.
  template <class L> static auto Early(L &l) {
    return std::tie(l.color, l.shadowBias, l.decay, l.intensity, l.storedFloat, l.photonSubdivs, l.causticSubdivs,
                    l.storedInt, l.enabled);
  }
  // Together with Early this names 15 members; shadowColor, cutoffThreshold, units, the four barn
  // door values and the barnDoor switch are in neither run.
  template <class L> static auto EarlyTail(L &l) {
    return std::tie(l.shadows, l.shadowSubdivs, l.shadowRadius, l.transform, l.coneAngle, l.penumbraAngle);
  }
  // These 23 members match the first 23 entries of the fields table in the header, in the same
  // order, so a change to one needs the same change in the other.
  template <class L> static auto Current(L &l) {
    return std::tie(l.color, l.shadowColor, l.cutoffThreshold, l.barnDoorLeft, l.barnDoorRight, l.barnDoorTop,
                    l.barnDoorBottom, l.shadowBias, l.decay, l.intensity, l.storedFloat, l.units, l.photonSubdivs,
                    l.causticSubdivs, l.storedInt, l.enabled, l.barnDoor, l.shadows, l.shadowSubdivs,
                    l.shadowRadius, l.transform, l.coneAngle, l.penumbraAngle);
  }
  // The two flags marked Since(4) in the header's table are kept apart from Current, which makes
  // 25 members in all.
  template <class L> static auto Affect(L &l) { return std::tie(l.affectDiffuse, l.affectSpecular); }
};

} // namespace

void SpotLight::Reset() {
  // The shared defaults go first so that the spot light's own values below are the ones that
  // remain.
  ResetLayeredLightDefaults(*this);
  barnDoorLeft = barnDoorRight = barnDoorTop = barnDoorBottom = 20.0f;
  decay = 0.0f;
  intensity = 50.0f;
  barnDoor = false;
  shadowSubdivs = 8;
  shadowRadius = 0.0f;
  coneAngle = 1.0f;
  penumbraAngle = 0.0f;
}

bool SpotLight::Serialize(QuickArchive &a) {
  WriteLayeredLight<SpotLightLayout>(a, *this);
  return true;
}

bool SpotLight::Deserialize(QuickArchive &a) { return ReadLayeredLight<SpotLightLayout>(a, *this); }

bool SpotLight::IsEqual(const std::shared_ptr<BaseLight> &other) const {
  // The kind test must stay on the left: && skips the static_cast and the dereference when it
  // fails.
  return IsSameKind(other) && LayeredLightMembers<SpotLightLayout>(*this) ==
                                  LayeredLightMembers<SpotLightLayout>(static_cast<const SpotLight &>(*other));
}

void SpotLight::WriteXML(XMLAssetWriter &w, std::wstring url) {
  // Parameters are listed in asset order, which differs from the record: transform comes last
  // here, and storedFloat and storedInt are left out.
  WriteLightAsset(w, LightAssetUrl(url, GetPluginType()), GetPluginType(),
                  Param("color", color),
                  Param("shadowColor", shadowColor),
                  Param("cutoffThreshold", cutoffThreshold),
                  Param("barnDoorLeft", barnDoorLeft),
                  Param("barnDoorRight", barnDoorRight),
                  Param("barnDoorTop", barnDoorTop),
                  Param("barnDoorBottom", barnDoorBottom),
                  Param("shadowBias", shadowBias),
                  Param("decay", decay),
                  Param("intensity", intensity),
                  Param("shadowRadius", shadowRadius),
                  Param("coneAngle", coneAngle),
                  Param("penumbraAngle", penumbraAngle),
                  Param("units", units),
                  Param("photonSubdivs", photonSubdivs),
                  Param("causticSubdivs", causticSubdivs),
                  Param("shadowSubdivs", shadowSubdivs),
                  Param("enabled", enabled),
                  Param("barnDoor", barnDoor),
                  Param("shadows", shadows),
                  Param("affectDiffuse", affectDiffuse),
                  Param("affectSpecular", affectSpecular),
                  Param("transform", transform));
}

} // namespace TmkLumoCore
