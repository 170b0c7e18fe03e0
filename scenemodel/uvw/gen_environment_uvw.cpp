// GenEnvironmentUVW: record and asset.
#include "scenemodel/uvw/gen_environment_uvw.h"

namespace TmkLumoCore {

bool GenEnvironmentUVW::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool GenEnvironmentUVW::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 2);
  if (minor == 0) return false;
  if (minor == 2) return check.Passed(ReadFields(a, *this, minor));
  // The oldest record kept rotation and mirroring about Z and X only.
  ReadValues(a, uvw_matrix, mapping_type, components.z_rotation, components.x_rotation, components.z_mirror,
             components.x_mirror);
  return check.Passed(true);
}

void GenEnvironmentUVW::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  UpdateMatrices();
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
