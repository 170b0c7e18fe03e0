// Kind code -> bitmap, and the filter names.
#include "scenemodel/bitmaps/bitmap_factory.h"

#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

const std::wstring BitmapFilterNames[kBitmapFilterCount] = {L"No filter", L"Mip-map", L"Summed-area"};

std::shared_ptr<BaseBitmap> CreateBitmap(int kind) {
  if (kind == BitmapKind::Buffer) return std::make_shared<BitmapBuffer>();
  return nullptr;
}

} // namespace TmkLumoCore
