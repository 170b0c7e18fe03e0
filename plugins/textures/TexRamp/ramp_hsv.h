// The hue, saturation and value conversions of the ramp's colour noise, in
// single precision: hue in degrees, saturation and value in [0, 1] for
// colours in the unit cube.
#pragma once

#include <cmath>

namespace LumoTextures {

struct RampHSV {
  float h, s, v;
};

// Black has the hue -1 and a grey (max equal to min) the hue 0: neither has
// a hue of its own, and 0 keeps a grey whose saturation noise lifts it red.
inline RampHSV rampRGBToHSV(float r, float g, float b) {
  const float mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
  const float delta = mx - mn;
  if (mx == 0.0f) return {-1.0f, 0.0f, mx};
  const float s = delta / mx;
  if (delta == 0.0f) return {0.0f, s, mx};
  float h;
  if (r == mx) h = (g - b) / delta;
  else if (g == mx) h = (b - r) / delta + 2.0f;
  else h = (r - g) / delta + 4.0f;
  h *= 60.0f;
  if (h < 0.0f) h += 360.0f;
  return {h, s, mx};
}

// The sector is taken modulo 6, so that a hue that rounds to 360 is red
// again rather than the sector past magenta; the hue -1 of black falls in
// the last sector.
inline void rampHSVToRGB(const RampHSV &c, float &r, float &g, float &b) {
  const float V = c.v, s = c.s;
  if (s == 0.0f) {
    r = g = b = V;
    return;
  }
  const float hh = c.h / 60.0f;
  float i = std::trunc(hh);
  if (i > hh) i -= 1.0f;
  const float f = hh - i;
  const float p = V * (1.0f - s), q = V * (1.0f - s * f), w = V * (1.0f - s * (1.0f - f));
  int sector = 5;
  if (std::isfinite(i)) sector = int(std::fmod(double(i), 6.0));
  if (sector < 0) sector += 6;
  switch (sector) {
  case 0: r = V, g = w, b = p; break;
  case 1: r = q, g = V, b = p; break;
  case 2: r = p, g = V, b = w; break;
  case 3: r = p, g = q, b = V; break;
  case 4: r = w, g = p, b = V; break;
  default: r = V, g = p, b = q; break;
  }
}

} // namespace LumoTextures
