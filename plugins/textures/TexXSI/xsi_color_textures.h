// The XSI colour utilities, each a transform of one input colour: gamma,
// contrast, HLS shift and level; inversion, alpha-to-grey and scale; the
// scaled luminance; and a scalar copied into the colour channels.
#pragma once

#include "plugins/textures/TexXSI/xsi_mapped_texture.h"
#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// The shape of the three: a CommonTexture without noise or bump gradient.
// Members change only at frameBegin; evaluations read them on every render
// thread at once.
class XsiColorUtility : public CommonTexture {
public:
  explicit XsiColorUtility(LumoPluginDesc *desc) : CommonTexture(desc, 0) {}

protected:
  Vector evalBumpGradient(const LumoContext &, bool &) override { return Vector(0.0f, 0.0f, 0.0f); }
};

class TexXSIColorCorrection : public XsiColorUtility {
public:
  explicit TexXSIColorCorrection(LumoPluginDesc *desc) : XsiColorUtility(desc) {}
  static void params(LumoSDK::Params<TexXSIColorCorrection> p);

  // The correction of c by the bound parameters; alpha passes through.
  AColor correct(const AColor &c) const;

protected:
  AColor evalColor(const LumoContext &rc, bool &uvwValid) override;
  void evalColorBounds(AColor &min, AColor &max) override;

private:
  TextureInterface *color;
  float gamma, contrast, hue, saturation, level;
};

class TexXSIColorMix : public XsiColorUtility {
public:
  explicit TexXSIColorMix(LumoPluginDesc *desc) : XsiColorUtility(desc) {}
  static void params(LumoSDK::Params<TexXSIColorMix> p);

  AColor mix(const AColor &c) const;

protected:
  AColor evalColor(const LumoContext &rc, bool &uvwValid) override;
  void evalColorBounds(AColor &min, AColor &max) override;

private:
  TextureInterface *color;
  float scale;
  int useAlpha, invertColor, fixAlpha;
};

class TexXSIIntensity : public XsiColorUtility {
public:
  explicit TexXSIIntensity(LumoPluginDesc *desc) : XsiColorUtility(desc) {}
  static void params(LumoSDK::Params<TexXSIIntensity> p);

protected:
  AColor evalColor(const LumoContext &rc, bool &uvwValid) override;
  void evalColorBounds(AColor &min, AColor &max) override;

private:
  TextureInterface *color;
  float factor;
};

// Reads its inputs at the shading context, never the uvw point.
class TexXSIScalar2Color : public XsiMappedTexture {
public:
  explicit TexXSIScalar2Color(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIScalar2Color> p);

  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *color;
  TextureFloatInterface *scalar;
  float alpha;
};

} // namespace LumoTextures
