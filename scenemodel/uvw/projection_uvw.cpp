// ProjectionUVW: record and asset of the projection generators.
#include "scenemodel/uvw/projection_uvw.h"

namespace TmkLumoCore {

bool ProjectionUVW::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

void ProjectionUVW::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  UpdateMatrices();
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
