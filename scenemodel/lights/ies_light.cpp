// IESLight: record versions 0.1 to 0.3 and the asset.
#include "scenemodel/lights/ies_light.h"

namespace TmkLumoCore {

bool IESLight::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 3), *this); }

bool IESLight::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 3); }

void IESLight::WriteXML(XMLAssetWriter &w, std::wstring url) { WriteAsset(w, OwnAssetUrl(url, *this), *this); }

} // namespace TmkLumoCore
