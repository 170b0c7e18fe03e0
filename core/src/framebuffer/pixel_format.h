// Pixel formats in which a region hands its channels out, and the writers
// that convert one channel value into one destination pixel.
#pragma once

#include <cstdint>

#include "utils/math/color.h"

namespace LUtils {

// Format codes: 1xx grey, 2xx RGB, 3xx RGBA; xx0 8-bit, xx1 16-bit, xx3 float
// (104 is float grey, 102 a 32-bit integer). 103, 202 and 302 only have a
// size; nothing is written in them.
enum PixelFormat {
  pixelGrey8 = 100,
  pixelGrey16 = 101,
  pixelInt32 = 102,
  pixelGreyReserved = 103,
  pixelGreyFloat = 104,
  pixelRGB8 = 200,
  pixelRGB16 = 201,
  pixelRGBReserved = 202,
  pixelRGBFloat = 203,
  pixelRGBA8 = 300,
  pixelRGBA16 = 301,
  pixelRGBAReserved = 302,
  pixelRGBAFloat = 303,
};

// Bytes per pixel of a format; 0 for an unknown code.
int pixelFormatBytes(int format);

// v clamped to [0, 1], times 256 (65536), floored, at most 255 (65535).
uint8_t quantize8(float v);
uint16_t quantize16(float v);

// The writers put one pixel at dst in the given format; 16-bit and float
// values are little-endian. bgr swaps red and blue in the 8- and 16-bit
// RGB(A) formats only. Formats a writer does not know leave dst as it was.
void writePixelFromFloat(int format, unsigned char *dst, float v, float alpha, bool bgr);
void writePixelFromVec2(int format, unsigned char *dst, float x, float y, float alpha, bool bgr);
// A packed integer (render id and the like): its low bits in the grey and
// integer formats; in the colour formats bit 3k, 3k + 1, 3k + 2 of n become
// bit 7 - k of red, green and blue, so that neighbouring ids differ visibly.
void writePixelFromPacked(int format, unsigned char *dst, int32_t n, float alpha, bool bgr);
void writePixelFromColor(int format, unsigned char *dst, const Color &c, float alpha, bool bgr);

// The colour that writePixelFromPacked shows for n (components k/256).
Color packedToColor(int32_t n);

} // namespace LUtils
