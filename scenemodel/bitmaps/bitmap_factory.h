// The bitmap family: creating a bitmap by kind code, and the names of the
// bitmap filters.
#pragma once

#include <memory>
#include <string>

#include "scenemodel/records/base_bitmap.h"

namespace TmkLumoCore {

// A new default BitmapBuffer for kind 0; empty for any other code.
std::shared_ptr<BaseBitmap> CreateBitmap(int kind);

// Indexed by BitmapBuffer::filter_type: "No filter", "Mip-map", "Summed-area".
constexpr int kBitmapFilterCount = 3;
extern const std::wstring BitmapFilterNames[kBitmapFilterCount];

} // namespace TmkLumoCore
