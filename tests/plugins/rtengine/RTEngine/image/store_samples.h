// The samples the two processes of the sample-store tests file: each its
// half of a preview level (slot 0) and of a full level (slot 1), with
// colours that tell the two apart.
#pragma once

#include "plugins/rtengine/RTEngine/image/sub_sample_store.h"

namespace storetest {

// The colour process `which` (0 or 1) gives pixel (x, y) of a level.
inline LUtils::Color sampleColour(int which, int x, int y, bool preview) {
  return LUtils::Color(float(x + 100 * which), float(y + (preview ? 50 : 0)), float(1 + which));
}

// Process 0 files the even, process 1 the odd pixels (and tiles). A tile
// sample sits at the tile's first pixel (the store keeps one per tile).
inline void fileHalf(LUtils::SubSampleStore &store, int w, int h, int which) {
  for (int ty = 0; ty < (h + 7) / 8; ++ty)
    for (int tx = 0; tx < (w + 7) / 8; ++tx)
      if ((tx + ty) % 2 == which) store.addSample(8 * tx, 8 * ty, sampleColour(which, tx, ty, true), 7, 0x80);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x + y) % 2 == which) store.addSample(x, y, sampleColour(which, x, y, false), 7, 1);
}

} // namespace storetest
