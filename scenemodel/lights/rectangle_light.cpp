// RectangleLight: record versions 0.1 to 0.4 and the asset.
#include "scenemodel/lights/rectangle_light.h"

#include "scenemodel/lights/layered_light_record.h"

namespace TmkLumoCore {

// Output is 0.4 whichever version the light was read from, so loading and saving an old record
// upgrades it.
bool RectangleLight::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 4), *this); }

bool RectangleLight::Deserialize(QuickArchive &a) {
  // The ties hold references, so reading fills the members directly, in the order listed. Neither
  // run names shadowColor, cutoffThreshold, units or the affect flags.
  return ReadLayeredLight(a, *this,
                          std::tie(color, shadowBias, intensity, storedFloat, subdivs, causticSubdivs, photonSubdivs,
                                   storedInt, doubleSided, invisible, lightPortal, noDecay, enabled,
                                   storeWithIrradianceMap, ignoreLightNormals),
                          std::tie(shadows, transform, u_size, v_size));
}

void RectangleLight::WriteXML(XMLAssetWriter &w, std::wstring url) { WriteAsset(w, OwnAssetUrl(url, *this), *this); }

} // namespace TmkLumoCore
