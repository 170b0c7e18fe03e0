// Conversion of channel values into 8-bit, 16-bit and float pixels.
#include "core/src/framebuffer/pixel_format.h"

#include <cmath>
#include <cstring>

namespace LUtils {

namespace {

// Writing byte by byte fixes the order as low byte first whatever the host's own order is.
void put16(unsigned char *dst, uint16_t v) {
  dst[0] = uint8_t(v & 0xFF);
  dst[1] = uint8_t(v >> 8);
}

void putFloat(unsigned char *dst, float v) {
  uint32_t bits;
  // Copies the bit pattern; a pointer cast would break the aliasing rules.
  std::memcpy(&bits, &v, 4);
  for (int i = 0; i < 4; ++i) dst[i] = uint8_t(bits >> (8 * i));
}

void putInt32(unsigned char *dst, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) dst[i] = uint8_t(u >> (8 * i));
}

// The colour formats share one layout rule; grey formats are written by the
// callers because each value kind reduces to grey in its own way.
void writeColorFormats(int format, unsigned char *dst, float r, float g, float b, float a, bool bgr) {
  // Component positions within the pixel; the 16-bit case doubles them to get byte offsets, and
  // the float case does not use them.
  const int red = bgr ? 2 : 0, blue = bgr ? 0 : 2;
  switch (format) {
  case pixelRGB8:
  case pixelRGBA8:
    dst[red] = quantize8(r);
    dst[1] = quantize8(g);
    dst[blue] = quantize8(b);
    if (format == pixelRGBA8) dst[3] = quantize8(a);
    break;
  case pixelRGB16:
  case pixelRGBA16:
    put16(dst + 2 * red, quantize16(r));
    put16(dst + 2, quantize16(g));
    put16(dst + 2 * blue, quantize16(b));
    if (format == pixelRGBA16) put16(dst + 6, quantize16(a));
    break;
  case pixelRGBFloat:
  case pixelRGBAFloat:
    putFloat(dst, r);
    putFloat(dst + 4, g);
    putFloat(dst + 8, b);
    if (format == pixelRGBAFloat) putFloat(dst + 12, a);
    break;
  // Grey codes end up here, just as colour codes do in writeGreyFormats. The callers can therefore
  // run both functions, and at most one of them writes.
  default: break;
  }
}

// Grey formats for a value already reduced to grey; floatGrey is what the
// float format stores (some kinds store it without the offset).
void writeGreyFormats(int format, unsigned char *dst, float grey, float floatGrey) {
  switch (format) {
  case pixelGrey8: dst[0] = quantize8(grey); break;
  case pixelGrey16: put16(dst, quantize16(grey)); break;
  case pixelGreyFloat: putFloat(dst, floatGrey); break;
  default: break;
  }
}

float clamp01(float v) {
  // NaN ends up as 0 too.
  if (!(v > 0.0f)) return 0.0f;
  return v < 1.0f ? v : 1.0f;
}

} // namespace

int pixelFormatBytes(int format) {
  switch (format) {
  case pixelGrey8: return 1;
  case pixelGrey16: return 2;
  case pixelInt32: return 4;
  case pixelGreyReserved: return 2;
  case pixelGreyFloat: return 4;
  case pixelRGB8: return 3;
  case pixelRGB16: return 6;
  case pixelRGBReserved: return 6;
  case pixelRGBFloat: return 12;
  case pixelRGBA8: return 4;
  case pixelRGBA16: return 8;
  case pixelRGBAReserved: return 8;
  case pixelRGBAFloat: return 16;
  default: return 0;
  }
}

// Scaling by 256 gives all 256 levels an equal share of the range: 0.5 becomes 128, and 1.0 gives
// 256, which is cut to 255.
uint8_t quantize8(float v) {
  const float q = std::floor(clamp01(v) * 256.0f);
  return q >= 255.0f ? 255 : uint8_t(q);
}

uint16_t quantize16(float v) {
  const float q = std::floor(clamp01(v) * 65536.0f);
  return q >= 65535.0f ? 65535 : uint16_t(q);
}

void writePixelFromFloat(int format, unsigned char *dst, float v, float alpha, bool bgr) {
  writeGreyFormats(format, dst, v, v);
  writeColorFormats(format, dst, v, v, v, alpha, bgr);
}

void writePixelFromVec2(int format, unsigned char *dst, float x, float y, float alpha, bool bgr) {
  // Signed components are shifted so that zero shows as mid grey, except in float grey. For x =
  // 0.2 and y = -0.4 the grey is 0.4 and the float grey -0.1, with red 0.7 and green 0.1.
  writeGreyFormats(format, dst, (x + y) * 0.5f + 0.5f, (x + y) * 0.5f);
  writeColorFormats(format, dst, x + 0.5f, y + 0.5f, 0.0f, alpha, bgr);
}

Color packedToColor(int32_t n) {
  const uint32_t u = uint32_t(n);
  unsigned c[3] = {0, 0, 0};
  // Uses the low 24 bits, so numbers that differ only above them share a colour. For n = 10, bit 1
  // sets green to 128 and bit 3 sets red to 64, giving (0.25, 0.5, 0).
  for (int k = 0; k < 8; ++k)
    for (int j = 0; j < 3; ++j)
      if (u & (1u << (3 * k + j))) c[j] |= 1u << (7 - k);
  // The factor is 1/256, matching quantize8, which turns each component back into exactly the same
  // byte.
  return Color(float(c[0]) * 0.00390625f, float(c[1]) * 0.00390625f, float(c[2]) * 0.00390625f);
}

void writePixelFromPacked(int format, unsigned char *dst, int32_t n, float alpha, bool bgr) {
  switch (format) {
  case pixelGrey8: dst[0] = uint8_t(uint32_t(n) & 0xFF); return;
  case pixelGrey16: put16(dst, uint16_t(uint32_t(n) & 0xFFFF)); return;
  case pixelInt32: putInt32(dst, n); return;
  // A float holds integers exactly up to 2^24; larger magnitudes may be rounded.
  case pixelGreyFloat: putFloat(dst, float(n)); return;
  default: writePixelFromColor(format, dst, packedToColor(n), alpha, bgr);
  }
}

void writePixelFromColor(int format, unsigned char *dst, const Color &c, float alpha, bool bgr) {
  // A plain average, taken before any clamping: the colour (3, 0, 0) gives a grey of 1.
  const float grey = (c.r + c.g + c.b) / 3.0f;
  writeGreyFormats(format, dst, grey, grey);
  writeColorFormats(format, dst, c.r, c.g, c.b, alpha, bgr);
}

} // namespace LUtils
