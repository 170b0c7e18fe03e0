// TexXSIBitmap: an image looked up through a bitmap buffer, with optional
// flips of the lookup point, HSV colour effects and an exposure factor.
#pragma once

#include "lumo/bitmap_buffer_interface.h"
#include "plugins/textures/TexXSI/xsi_mapped_texture.h"

namespace LumoTextures {

using LUtils::Color;

// The buffer and the effect factors are refreshed at every frameBegin;
// evaluations only read them.
class TexXSIBitmap : public MappedTexture {
public:
  explicit TexXSIBitmap(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIBitmap> p);
  void frameBegin(LumoRenderer *renderer) override;

  // The effects on (r, g, b): a hue shift of hue degrees in HSV, then the
  // saturation s, gain g and brightness b about the luminance.
  static Color effects(const Color &c, float hue, float s, float g, float b);

  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;

protected:
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &footprint) override;
  void colorBoundsUVW(AColor &min, AColor &max) override;
  Vector gradientUVW(const LumoContext &, const Vector &, const Vector &) override { return Vector(0.0f, 0.0f, 0.0f); }

private:
  AColor finish(AColor c) const;
  float lookupU(float u) const { return flipU ? 1.0f - u : u; }
  float lookupV(float v) const { return flipV ? 1.0f - v : v; }

  PluginBase *bitmap;
  float hue, saturation, gain, brightness;
  // Described for the scenes that set it; the image stays in colour.
  int rgbaToGrayscale;
  int flipU, flipV;
  int enableEffects;
  float exposure;
  LUtils::BitmapBufferInterface *buffer = nullptr;
  float fs = 1.0f, fg = 1.0f, fb = 0.0f;
};

} // namespace LumoTextures
