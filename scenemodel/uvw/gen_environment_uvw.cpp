// GenEnvironmentUVW: record, comparison and asset.
#include "scenemodel/uvw/gen_environment_uvw.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

void GenEnvironmentUVW::Reset() {
  mapping_type = 2;
  uvw_matrix.makeIdentity();
  components.Reset();
}

bool GenEnvironmentUVW::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 2));
  a.WriteMatrix(uvw_matrix);
  a.WriteInt(mapping_type);
  components.Serialize(a);
  return true;
}

bool GenEnvironmentUVW::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  if (!check.Passed(true)) return false;
  if (IsVersion(version, 2)) {
    a.ReadMatrix(uvw_matrix);
    a.ReadInt(mapping_type);
    return check.Passed(components.Deserialize(a));
  }
  if (IsVersion(version, 1)) {
    // The oldest record kept rotation and mirroring about Z and X only.
    a.ReadMatrix(uvw_matrix);
    a.ReadInt(mapping_type);
    a.ReadFloat(components.z_rotation);
    a.ReadFloat(components.x_rotation);
    a.ReadInt(components.z_mirror);
    a.ReadInt(components.x_mirror);
    return check.Passed(true);
  }
  return false;
}

bool GenEnvironmentUVW::IsEqual(const std::shared_ptr<BaseUVW> &other) const {
  const GenEnvironmentUVW *o = SameKindAs(*this, other);
  return o && mapping_type == o->mapping_type && uvw_matrix == o->uvw_matrix && components == o->components;
}

void GenEnvironmentUVW::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  UpdateMatrices();
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginOwnAsset(writer, own, *this);
  writer.WriteComponentMatrixParam("uvw_matrix", components);
  writer.WriteStringParam("mapping_type", EnvironmentMappingName(mapping_type));
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
