// OmniLight: record versions 0.1 to 0.4 and the asset.
#include "scenemodel/lights/omni_light.h"

#include "scenemodel/lights/layered_light_record.h"

namespace TmkLumoCore {

// Writes the field table as record 0.4 and reads through ReadLayeredLight, which uses the two tied
// lists only for minors 1 and 2. Their order is the stored byte order, so it must not change.
bool OmniLight::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 4), *this); }

bool OmniLight::Deserialize(QuickArchive &a) {
  return ReadLayeredLight(
      a, *this,
      std::tie(color, shadowBias, decay, intensity, storedFloat, photonSubdivs, causticSubdivs, storedInt, enabled),
      std::tie(shadows, shadowSubdivs, shadowRadius, transform));
}

void OmniLight::WriteXML(XMLAssetWriter &w, std::wstring url) { WriteAsset(w, OwnAssetUrl(url, *this), *this); }

} // namespace TmkLumoCore
