// BitmapBuffer: record, comparison, ordering and asset.
#include "scenemodel/bitmaps/bitmap_buffer.h"

#include <tuple>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

void BitmapBuffer::Reset() {
  file.clear();
  filter_type = 1;
  filter_blur = 0.15f;
  gamma = 1.0f;
}

bool BitmapBuffer::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 1));
  a.WriteInt(filter_type);
  a.WriteFloat(filter_blur);
  a.WriteFloat(gamma);
  a.WriteWString(file);
  return true;
}

bool BitmapBuffer::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  if (!check.Passed(true) || !IsVersion(version, 1)) return false;
  a.ReadInt(filter_type);
  a.ReadFloat(filter_blur);
  a.ReadFloat(gamma);
  a.ReadWString(file);
  return check.Passed(true);
}

bool BitmapBuffer::IsEqual(const std::shared_ptr<BaseBitmap> &other) const {
  const BitmapBuffer *o = SameKindAs(*this, other);
  return o && CompareNoCase(file, o->file) == 0 && filter_blur == o->filter_blur &&
         filter_type == o->filter_type && gamma == o->gamma;
}

bool BitmapBuffer::operator<(const BitmapBuffer &other) const {
  const int byFile = CompareNoCase(file, other.file);
  if (byFile != 0) return byFile < 0;
  return std::tie(filter_type, filter_blur, gamma) < std::tie(other.filter_type, other.filter_blur, other.gamma);
}

void BitmapBuffer::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginOwnAsset(writer, own, *this);
  writer.WriteIntParam("filter_type", filter_type);
  writer.WriteFloatParam("filter_blur", filter_blur);
  writer.WriteFloatParam("gamma", gamma);
  writer.WriteStringParam("file", file);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
