// ImageRegion: a rectangle of the image in pixels, as the render loop hands
// out buckets and the frame buffer reports finished regions.
#pragma once

namespace LUtils {

// The corners, the size and a flag word, as the render loop fills them.
struct ImageRegion {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  int width = 0;
  int height = 0;
  int flag = 0;
  int reserved = 0;
};

} // namespace LUtils
