// The light-tracing buffer's estimate and the splat batches.
#include "plugins/misc/NewGI/lt_buffer.h"

#include <cmath>

namespace LumoNewGI {

LTBuffer::LTBuffer(int w, int h, float fov) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
  const double t = 2.0 * std::tan(fov > 0.0f ? 0.5 * double(fov) : double(kUnsetHalfFov));
  // The image plane is t wide and t x H / W high (square pixels): a
  // normalisation by W x H over t^2 alone would darken the light-tracing
  // image of a wide frame by H / W.
  normalisation = double(width) * double(width) * 2.0 * 3.14159265358979323846 / (t * t);
  const size_t n = size_t(width) * size_t(height);
  lightSum.assign(n, Color(0.0f));
  eye.assign(n, Eye());
}

Color LTBuffer::pixelColor(int64_t index) const {
  const size_t i = size_t(index);
  Color c(0.0f);
  if (lightPathCount > 0) c = lightSum[i] * float(normalisation / double(lightPathCount));
  if (eye[i].count > 0) c += eye[i].sum * (1.0f / float(eye[i].count));
  return c;
}

void SplatBuffer::add(float x, float y, const Color &colour, float weight) {
  if (count == capacity) flush();
  splats[count++] = {x, y, colour, weight};
}

void SplatBuffer::flush() {
  if (!buffer || !lock) {
    count = 0;
    return;
  }
  lock->enter();
  for (int k = 0; k < count; ++k) {
    const Splat &s = splats[k];
    // Truncation toward zero would fold (-1, 0) onto column 0: test the float.
    if (!(s.x >= 0.0f) || !(s.y >= 0.0f)) continue;
    const float fx = std::trunc(s.x), fy = std::trunc(s.y);
    if (fx >= float(buffer->width) || fy >= float(buffer->height)) continue;
    const size_t i = size_t(fx) + size_t(fy) * size_t(buffer->width);
    buffer->lightSum[i] += s.colour;
  }
  lock->leave();
  count = 0;
}

} // namespace LumoNewGI
