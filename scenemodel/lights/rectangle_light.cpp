// RectangleLight: record versions 0.1 to 0.4 and the asset.
#include "scenemodel/lights/rectangle_light.h"

#include <tuple>

#include "scenemodel/lights/light_fields.h"

namespace TmkLumoCore {

namespace {

// Record runs in stored order.
struct RectangleLightLayout {
  template <class L> static auto Early(L &l) {
    return std::tie(l.color, l.shadowBias, l.intensity, l.storedFloat, l.subdivs, l.causticSubdivs, l.photonSubdivs,
                    l.storedInt, l.doubleSided, l.invisible, l.lightPortal, l.noDecay, l.enabled,
                    l.storeWithIrradianceMap, l.ignoreLightNormals);
  }
  template <class L> static auto EarlyTail(L &l) { return std::tie(l.shadows, l.transform, l.u_size, l.v_size); }
  template <class L> static auto Current(L &l) {
    return std::tie(l.color, l.shadowColor, l.cutoffThreshold, l.shadowBias, l.intensity, l.storedFloat, l.units,
                    l.subdivs, l.causticSubdivs, l.photonSubdivs, l.storedInt, l.doubleSided, l.invisible,
                    l.lightPortal, l.noDecay, l.enabled, l.storeWithIrradianceMap, l.ignoreLightNormals, l.shadows,
                    l.transform, l.u_size, l.v_size);
  }
  template <class L> static auto Affect(L &l) {
    return std::tie(l.affectDiffuse, l.affectSpecular, l.affectReflections);
  }
};

} // namespace

void RectangleLight::Reset() {
  ResetLayeredLightDefaults(*this);
  intensity = 30.0f;
  subdivs = 8;
  doubleSided = invisible = lightPortal = noDecay = false;
  storeWithIrradianceMap = false;
  ignoreLightNormals = true;
  u_size = v_size = 1.0f;
  affectReflections = true;
}

bool RectangleLight::Serialize(QuickArchive &a) {
  WriteLayeredLight<RectangleLightLayout>(a, *this);
  return true;
}

bool RectangleLight::Deserialize(QuickArchive &a) { return ReadLayeredLight<RectangleLightLayout>(a, *this); }

bool RectangleLight::IsEqual(const std::shared_ptr<BaseLight> &other) const {
  return IsSameKind(other) &&
         LayeredLightMembers<RectangleLightLayout>(*this) ==
             LayeredLightMembers<RectangleLightLayout>(static_cast<const RectangleLight &>(*other));
}

void RectangleLight::WriteXML(XMLAssetWriter &w, std::wstring url) {
  WriteLightAsset(w, LightAssetUrl(url, GetPluginType()), GetPluginType(),
                  Param("color", color),
                  Param("shadowColor", shadowColor),
                  Param("cutoffThreshold", cutoffThreshold),
                  Param("shadowBias", shadowBias),
                  Param("intensity", intensity),
                  Param("u_size", u_size),
                  Param("v_size", v_size),
                  Param("units", units),
                  Param("photonSubdivs", photonSubdivs),
                  Param("causticSubdivs", causticSubdivs),
                  Param("subdivs", subdivs),
                  Param("enabled", enabled),
                  Param("doubleSided", doubleSided),
                  Param("invisible", invisible),
                  Param("lightPortal", lightPortal),
                  Param("noDecay", noDecay),
                  Param("storeWithIrradianceMap", storeWithIrradianceMap),
                  Param("ignoreLightNormals", ignoreLightNormals),
                  Param("shadows", shadows),
                  Param("affectDiffuse", affectDiffuse),
                  Param("affectSpecular", affectSpecular),
                  Param("affectReflections", affectReflections),
                  Param("transform", transform));
}

} // namespace TmkLumoCore
