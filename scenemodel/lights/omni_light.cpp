// OmniLight: record versions 0.1 to 0.4 and the asset.
#include "scenemodel/lights/omni_light.h"

#include <tuple>

#include "scenemodel/lights/light_fields.h"

namespace TmkLumoCore {

namespace {

// Record runs in stored order.
struct OmniLightLayout {
  template <class L> static auto Early(L &l) {
    return std::tie(l.color, l.shadowBias, l.decay, l.intensity, l.storedFloat, l.photonSubdivs, l.causticSubdivs,
                    l.storedInt, l.enabled);
  }
  template <class L> static auto EarlyTail(L &l) {
    return std::tie(l.shadows, l.shadowSubdivs, l.shadowRadius, l.transform);
  }
  template <class L> static auto Current(L &l) {
    return std::tie(l.color, l.shadowColor, l.cutoffThreshold, l.shadowBias, l.decay, l.intensity, l.storedFloat,
                    l.units, l.photonSubdivs, l.causticSubdivs, l.storedInt, l.enabled, l.shadows, l.shadowSubdivs,
                    l.shadowRadius, l.transform);
  }
  template <class L> static auto Affect(L &l) { return std::tie(l.affectDiffuse, l.affectSpecular); }
};

} // namespace

void OmniLight::Reset() {
  ResetLayeredLightDefaults(*this);
  decay = 0.0f;
  intensity = 30.0f;
  shadowSubdivs = 8;
  shadowRadius = 0.0f;
}

bool OmniLight::Serialize(QuickArchive &a) {
  WriteLayeredLight<OmniLightLayout>(a, *this);
  return true;
}

bool OmniLight::Deserialize(QuickArchive &a) { return ReadLayeredLight<OmniLightLayout>(a, *this); }

bool OmniLight::IsEqual(const std::shared_ptr<BaseLight> &other) const {
  return IsSameKind(other) && LayeredLightMembers<OmniLightLayout>(*this) ==
                                  LayeredLightMembers<OmniLightLayout>(static_cast<const OmniLight &>(*other));
}

void OmniLight::WriteXML(XMLAssetWriter &w, std::wstring url) {
  WriteLightAsset(w, LightAssetUrl(url, GetPluginType()), GetPluginType(),
                  Param("color", color),
                  Param("shadowColor", shadowColor),
                  Param("cutoffThreshold", cutoffThreshold),
                  Param("shadowBias", shadowBias),
                  Param("decay", decay),
                  Param("intensity", intensity),
                  Param("shadowRadius", shadowRadius),
                  Param("units", units),
                  Param("photonSubdivs", photonSubdivs),
                  Param("causticSubdivs", causticSubdivs),
                  Param("shadowSubdivs", shadowSubdivs),
                  Param("enabled", enabled),
                  Param("shadows", shadows),
                  Param("affectDiffuse", affectDiffuse),
                  Param("affectSpecular", affectSpecular),
                  Param("transform", transform));
}

} // namespace TmkLumoCore
