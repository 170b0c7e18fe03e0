// GenChannelUVW: record and asset.
#include "scenemodel/uvw/gen_channel_uvw.h"

namespace TmkLumoCore {

// Rebuilds both transforms of the channel generator from their editable components, which are what
// the record restores and callers edit; WriteXML calls this before export.
void GenChannelUVW::UpdateMatrices() {
  uvw_transform = uvw_components.ToTransform();
  tex_transform = tex_components.ToTransform();
}

bool GenChannelUVW::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool GenChannelUVW::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 2);
  if (minor == 0) return false;
  // The stored transforms are read as they are, not recomputed from the components.
  if (minor == 2) return check.Passed(ReadFields(a, *this, minor));
  // The oldest record kept only rotation and mirroring about X and Y.
  ReadValues(a, uvw_transform, tex_transform, tex_components.x_rotation, tex_components.y_rotation,
             tex_components.x_mirror, tex_components.y_mirror, wrap_u, wrap_v, uvw_channel);
  return check.Passed(true);
}

void GenChannelUVW::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  // Must come first, or tex_transform would be exported from before the last component edit.
  UpdateMatrices();
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
