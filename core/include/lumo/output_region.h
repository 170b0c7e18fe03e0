// OutputRegion: an image-output target for one rectangle of the image. The
// core's render threads put the samples of each pixel into it and read it
// back whole as a flat buffer (distributed rendering). One thread at a time.
#pragma once

#include <cstdint>

#include "lumo/fragment_manager.h"

namespace LUtils {

class FragmentList;

// 32 bytes: the rectangle in image pixels (x1, y1 exclusive), its size, and
// two words that belong to the core.
struct RegionInfo {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int width = 0, height = 0;
  int flags = 0, reserved = 0;
};

// Operations after the two of FragmentManager, in this order (the core calls
// them by slot).
class OutputRegion : public FragmentManager {
public:
  virtual void getRegionInfo(RegionInfo *info) = 0;
  virtual void setRegionInfo(const RegionInfo *info) = 0;
  // Writes image pixel (x, y) from its list of samples; 0 when nothing was
  // written.
  virtual int putFragment(int x, int y, FragmentList *list) = 0;
  // Restores every channel's default pixels and recycles all fragments.
  virtual void clearChannels() = 0;
  // Recycles all fragments at once.
  virtual void resetFragments() = 0;
  // 1 when two neighbouring pixels differ enough to need more samples.
  virtual int needsMoreSamples(FragmentList * /*a*/, int /*countA*/, FragmentList * /*b*/, int /*countB*/,
                               float /*weight*/) {
    return 0;
  }
  // With a null buffer the bytes needed; else 1 when written, 0 when refused.
  virtual int64_t getBuffer(void *buffer, int64_t size) = 0;
  // Reads a buffer written by getBuffer; 1, or 0 when refused.
  virtual int setBuffer(const void *buffer, int64_t size) = 0;
};

} // namespace LUtils
