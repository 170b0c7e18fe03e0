// Diffuse_BRDF: record and asset.
#include "scenemodel/brdfs/diffuse_brdf.h"

namespace TmkLumoCore {

// Resets, stores, reads and exports the diffuse layer by passing it to the shared record helpers,
// which take its members from fields(); minor 3 is the newest.
void Diffuse_BRDF::Reset() {
  ResetBase();
  ResetFields(*this);
}

bool Diffuse_BRDF::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 3), *this); }

bool Diffuse_BRDF::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 3); }

void Diffuse_BRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) { WriteAsset(writer, AssetUrl(url), *this); }

} // namespace TmkLumoCore
