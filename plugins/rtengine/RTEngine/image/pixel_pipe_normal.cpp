// The averaging pixel pipe.
#include "plugins/rtengine/RTEngine/image/pixel_pipe_normal.h"

namespace LUtils {

// Multiplies each sum by the reciprocal of the count: r = 6 with count 4 gives 1.5. A zero count
// gives factor 0, which avoids a division by zero.
int PixelPipeNormal::convert(const SampleEntry *source, int width, int, float *out) {
  for (int j = 0; j < width; ++j) {
    const SampleEntry &e = source[j];
    const float inv = e.count != 0 ? 1.0f / float(e.count) : 0.0f;
    out[3 * j] = float(e.r * inv);
    out[3 * j + 1] = float(e.g * inv);
    out[3 * j + 2] = float(e.b * inv);
  }
  return width;
}

} // namespace LUtils
