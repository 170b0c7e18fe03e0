// ImageRegion: an image rectangle as the records store it (four corners) plus
// the derived size and two fields that a stored region never carries.
#pragma once

namespace TmkLumoCore {

struct ImageRegion {
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  int width = 0, height = 0;
  bool flag = false;
  int extra = 0;

  ImageRegion() = default;
  ImageRegion(int x0_, int y0_, int x1_, int y1_)
      : x0(x0_), y0(y0_), x1(x1_), y1(y1_), width(x1_ - x0_), height(y1_ - y0_) {}

  bool operator==(const ImageRegion &o) const {
    return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && width == o.width && height == o.height &&
           flag == o.flag && extra == o.extra;
  }
  bool operator!=(const ImageRegion &o) const { return !(*this == o); }
};

// The default region of the records: corners (-1, -1, -1, -1), size 0 x 0.
inline const ImageRegion &DefaultImageRegion() {
  static const ImageRegion region(-1, -1, -1, -1);
  return region;
}

} // namespace TmkLumoCore
