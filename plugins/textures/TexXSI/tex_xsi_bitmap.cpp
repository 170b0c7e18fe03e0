// The bitmap lookup with its flips, the HSV effects and the exposure.
#include "plugins/textures/TexXSI/tex_xsi_bitmap.h"

#include <algorithm>
#include <cmath>

#include "plugins/textures/base/bitmap_lookup.h"

namespace LumoTextures {

void TexXSIBitmap::params(LumoSDK::Params<TexXSIBitmap> p) {
  using T = TexXSIBitmap;
  MappedTexture::params(p, optionTile);
  p.add("bitmap", &T::bitmap, LUtils::EXT_BITMAP_BUFFER);
  p.add("hue", &T::hue, 100.0f,
        "Controls a 360 degrees hue shift through HLS color space spectrum without modifying the intensity or "
        "saturation of the color.");
  p.add("saturation", &T::saturation, 100.0f, "Adjusts the saturation or amount of \u201cpigment\u201d in a color.");
  p.add("gain", &T::gain, 100.0f,
        "Increases and decreases the contrast levels between light and dark colors. 0.5 = no change in contrast.");
  p.add("brightness", &T::brightness, 100.0f,
        "Controls the brightness of the image clip. A negative value darkens the image and a positive value "
        "brightens it.");
  p.add("rgba_to_grayscl", &T::rgbaToGrayscale, false,
        "If true, converts the image to a gray scale (black and white) image.");
  p.add("flip_u", &T::flipU, false, "Flip horizontal");
  p.add("flip_v", &T::flipV, false, "Flip vertical");
  p.add("enable_effects", &T::enableEffects, false, "Enable effects");
  p.add("exposure", &T::exposure, 0.0f, "HDR exposure");
}

void TexXSIBitmap::frameBegin(LumoRenderer *renderer) {
  MappedTexture::frameBegin(renderer);
  // Fetched anew each frame. A null buffer only raises a warning here, and the evaluations then
  // return zero in all four channels.
  buffer = bitmapBufferOf(bitmap);
  if (!buffer) sequenceWarning(renderer, "[TexXSIBitmap] No bitmap buffer specified.\n");
  // The parameters are percentages: a saturation of 50 becomes 0.5, and anything above 100 stays
  // at 1. Brightness keeps its sign, because effects adds it rather than multiplying by it.
  fs = std::clamp(0.01f * saturation, 0.0f, 1.0f);
  fg = std::clamp(0.01f * gain, 0.0f, 1.0f);
  fb = std::clamp(0.01f * brightness, -1.0f, 1.0f);
}

// Converts to hue, saturation and value, shifts the hue, converts back, then scales about the
// luminance. The result is not clamped, so it may leave 0 to 1.
Color TexXSIBitmap::effects(const Color &c, float hueShift, float s, float g, float b) {
  const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  const float d = mx - mn, v = mx;
  float sat = 0.0f, h = 0.0f;
  // Black has no saturation and a grey has no hue; the two tests keep the divisions by mx and d
  // away from zero.
  if (mx != 0.0f) {
    sat = d / mx;
    if (d != 0.0f) {
      // The largest channel picks the base angle and the other two the offset from it. For (0.2,
      // 0.4, 0.8), d is 0.6, sat is 0.75 and h is 60 * (4 - 1/3) = 220.
      if (c.r == mx) h = 60.0f * ((c.g - c.b) / d);
      else if (c.g == mx) h = 60.0f * (2.0f + (c.b - c.r) / d);
      else h = 60.0f * (4.0f + (c.r - c.g) / d);
      // Red as the largest channel with more blue than green gives a negative angle: (1, 0, 0.5)
      // gives -30, which becomes 330.
      if (h < 0.0f) h += 360.0f;
    }
  }
  h += hueShift;
  // At most one turn is taken off: a hue of 300 shifted by 100 becomes 40.
  if (h > 360.0f) h -= 360.0f;
  Color rgb(v, v, v);
  if (sat != 0.0f) {
    const float H = h / 60.0f, i = std::floor(H), f = H - i;
    // p is the lowest channel, q falls across a sector and t rises. With h = 220, v = 0.8 and sat
    // = 0.75, p is 0.2 and q is 0.4, so sector 3 gives back (0.2, 0.4, 0.8).
    const float p = v * (1.0f - sat), q = v * (1.0f - sat * f), t = v * (1.0f - sat * (1.0f - f));
    // Sectors past the sixth, below the first (a negative shift) or of no
    // number at all take the last one's rule.
    switch (H >= 0.0f && H < 6.0f ? int(i) : 5) {
    case 0: rgb = Color(v, t, p); break;
    case 1: rgb = Color(q, v, p); break;
    case 2: rgb = Color(p, v, t); break;
    case 3: rgb = Color(p, q, v); break;
    case 4: rgb = Color(t, p, v); break;
    default: rgb = Color(v, p, q); break;
    }
  }
  // Taken once before the loop, which overwrites the channels it is computed from. s = 0 leaves
  // the grey L and s = 1 keeps the colour. With L = 0.384, s = 0.5, g = 0.5 and b = 0.1, a channel
  // of 0.2 becomes 0.292, then 0.146, then 0.246.
  const float L = 0.3f * rgb.r + 0.59f * rgb.g + 0.11f * rgb.b;
  for (int k = 0; k < 3; k++) rgb[k] = (L + s * (rgb[k] - L)) * g + b;
  return rgb;
}

AColor TexXSIBitmap::finish(AColor c) const {
  if (enableEffects) c.color = effects(c.color, hue, fs, fg, fb);
  // Exposure counts in powers of two, 1 doubling and -1 halving, and applies whether or not the
  // effects are enabled.
  return c * std::exp2(exposure);
}

AColor TexXSIBitmap::evalColorUVW(const LumoContext &, const Vector &uvw) {
  if (!buffer) return AColor(0.0f, 0.0f, 0.0f, 0.0f);
  AColor c(0.0f, 0.0f, 0.0f, 0.0f);
  buffer->getBitmapColor(c, lookupU(uvw.x), lookupV(uvw.y), tile ? 1 : 0);
  return finish(c);
}

AColor TexXSIBitmap::evalColorUVWFiltered(const LumoContext &, const Vector &uvw, const Vector &fp) {
  if (!buffer) return AColor(0.0f, 0.0f, 0.0f, 0.0f);
  AColor c(0.0f, 0.0f, 0.0f, 0.0f);
  // The flips mirror only the lookup position; the footprint is a size and goes through as it is.
  buffer->getFilteredBitmapColor(c, lookupU(uvw.x), lookupV(uvw.y), fp.x, fp.y, tile ? 1 : 0);
  return finish(c);
}

void TexXSIBitmap::colorBoundsUVW(AColor &min, AColor &max) {
  // Zero bounds without a buffer match the zero colour the evaluations return then.
  min = max = AColor(0.0f, 0.0f, 0.0f, 0.0f);
  if (buffer) buffer->getBitmapColorBounds(min, max);
}

} // namespace LumoTextures
