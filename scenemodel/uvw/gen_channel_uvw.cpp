// GenChannelUVW: record, comparison and asset.
#include "scenemodel/uvw/gen_channel_uvw.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

void GenChannelUVW::Reset() {
  uvw_transform.makeIdentity();
  tex_transform.makeIdentity();
  uvw_components.Reset();
  tex_components.Reset();
  wrap_u = wrap_v = 0;
  uvw_channel = 1;
}

void GenChannelUVW::UpdateMatrices() {
  uvw_transform = uvw_components.ToTransform();
  tex_transform = tex_components.ToTransform();
}

bool GenChannelUVW::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 2));
  a.WriteTransform(uvw_transform);
  a.WriteTransform(tex_transform);
  a.WriteInt(wrap_u);
  a.WriteInt(wrap_v);
  a.WriteInt(uvw_channel);
  uvw_components.Serialize(a);
  tex_components.Serialize(a);
  return true;
}

bool GenChannelUVW::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  if (!check.Passed(true)) return false;
  if (IsVersion(version, 2)) {
    a.ReadTransform(uvw_transform);
    a.ReadTransform(tex_transform);
    a.ReadInt(wrap_u);
    a.ReadInt(wrap_v);
    a.ReadInt(uvw_channel);
    return check.Passed(uvw_components.Deserialize(a) && tex_components.Deserialize(a));
  }
  if (IsVersion(version, 1)) {
    // The oldest record kept only rotation and mirroring about X and Y.
    a.ReadTransform(uvw_transform);
    a.ReadTransform(tex_transform);
    a.ReadFloat(tex_components.x_rotation);
    a.ReadFloat(tex_components.y_rotation);
    a.ReadInt(tex_components.x_mirror);
    a.ReadInt(tex_components.y_mirror);
    a.ReadInt(wrap_u);
    a.ReadInt(wrap_v);
    a.ReadInt(uvw_channel);
    return check.Passed(true);
  }
  return false;
}

bool GenChannelUVW::IsEqual(const std::shared_ptr<BaseUVW> &other) const {
  const GenChannelUVW *o = SameKindAs(*this, other);
  return o && uvw_transform == o->uvw_transform && tex_transform == o->tex_transform &&
         uvw_components == o->uvw_components && tex_components == o->tex_components && wrap_u == o->wrap_u &&
         wrap_v == o->wrap_v && uvw_channel == o->uvw_channel;
}

void GenChannelUVW::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  UpdateMatrices();
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginOwnAsset(writer, own, *this);
  writer.WriteComponentTransformParam("uvw_transform", uvw_components);
  writer.WriteTransformParam("tex_transform", tex_transform);
  writer.WriteIntParam("wrap_u", wrap_u);
  writer.WriteIntParam("wrap_v", wrap_v);
  writer.WriteIntParam("uvw_channel", uvw_channel);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
