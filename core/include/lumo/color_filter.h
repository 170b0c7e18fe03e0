// ColorFilter and ColorTransform: the core's colour corrections that image
// outputs apply when they hand pixels out (filters) or finish a sample
// (transforms). Both are owned by the core and used by one thread at a time.
#pragma once

#include "utils/math/color.h"

namespace LUtils {

// Applied to every pixel of a rectangle that is read out: begin once, apply
// on each pixel's colour (changed in place; image outputs pass 1, 1 as its
// two further arguments), end once.
class ColorFilter {
public:
  virtual void begin() = 0;
  virtual void apply(Color &colour, float a, float b) = 0;
  virtual void end() = 0;

protected:
  ~ColorFilter() = default;
};

// Maps a linear sample colour (colour mapping). treatsAddedPart says whether
// the part that a sample adds on top of its colour is mapped as well.
class ColorTransform {
public:
  virtual Color apply(const Color &colour, double a, double b, int flags) = 0;
  virtual int treatsAddedPart() = 0;

protected:
  ~ColorTransform() = default;
};

} // namespace LUtils
