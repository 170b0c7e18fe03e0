// ProjectionUVW: record, comparison and asset of the projection generators.
#include "scenemodel/uvw/projection_uvw.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

void ProjectionUVW::Reset() {
  uvw_transform.makeIdentity();
  components.Reset();
}

bool ProjectionUVW::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 1));
  a.WriteTransform(uvw_transform);
  components.Serialize(a);
  return true;
}

bool ProjectionUVW::ReadRecord(QuickArchive &a, bool resetFirst) {
  if (resetFirst) Reset();
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  if (!check.Passed(true) || !IsVersion(version, 1)) return false;
  a.ReadTransform(uvw_transform);
  return check.Passed(components.Deserialize(a));
}

bool ProjectionUVW::IsEqual(const std::shared_ptr<BaseUVW> &other) const {
  // The kind test keeps the planar world and object generators apart.
  if (!IsSameKind(other)) return false;
  const auto *o = dynamic_cast<const ProjectionUVW *>(other.get());
  return o && uvw_transform == o->uvw_transform && components == o->components;
}

void ProjectionUVW::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  UpdateMatrices();
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginOwnAsset(writer, own, *this);
  writer.WriteComponentTransformParam("uvw_transform", components);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
