// BitmapBuffer: record, ordering and asset.
#include "scenemodel/bitmaps/bitmap_buffer.h"

#include <tuple>

namespace TmkLumoCore {

// Hands a bitmap's record and asset to the shared field helpers and orders bitmaps by path first.
bool BitmapBuffer::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool BitmapBuffer::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1, false); }

bool BitmapBuffer::operator<(const BitmapBuffer &other) const {
  const int byFile = CompareNoCase(file, other.file);
  // Paths that differ only in letter case, such as A.png and a.PNG, count as equal here, so the
  // filter fields decide.
  if (byFile != 0) return byFile < 0;
  return std::tie(filter_type, filter_blur, gamma) < std::tie(other.filter_type, other.filter_blur, other.gamma);
}

void BitmapBuffer::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
