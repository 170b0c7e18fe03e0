// The parameter tables and cached members of the reflective, glossy,
// anisotropic and glass BSDF bases, compiled once for every BRDF library.
// Members are bound when the descriptor makes the plug-in and refreshed by
// the core at every frameBegin; render threads only read them.
#pragma once

#include "plugins/sdk/params.h"
#include "utils/math/math.h"

namespace LUtils {

class PluginBase;
class TextureInterface;
class TextureFloatInterface;
class UVWGenInterface;

// "color", "color_tex", "color_tex_mult", "transparency", "transparency_tex",
// "transparency_tex_mult": the head of every BRDF table.
struct ColorTransparencyValues {
  Color color;
  TextureInterface *colorTex;
  float colorTexMult;
  Color transparency;
  TextureInterface *transparencyTex;
  float transparencyTexMult;

  static void params(LumoSDK::Params<ColorTransparencyValues> p);
};

// The head, then "cutoff", "back_side", "trace_reflections".
struct ReflectiveParamValues : ColorTransparencyValues {
  float cutoff;
  int backSide;
  int traceReflections;

  static void params(LumoSDK::Params<ReflectiveParamValues> p);
};

// "hilightGlossiness" .. "subdivs", after the reflective table.
struct GlossyParamValues {
  float hilightGlossiness;
  TextureFloatInterface *hilightGlossinessTex;
  float hilightGlossinessTexMult;
  float reflectionGlossiness;
  TextureFloatInterface *reflectionGlossinessTex;
  float reflectionGlossinessTexMult;
  int subdivs;
  // Not a parameter: taken from the renderer at renderBegin.
  int samplerId = 0;

  static void params(LumoSDK::Params<GlossyParamValues> p);
};

// "anisotropy", "anisotropy_uvwgen", "anisotropy_rotation", after the glossy
// table.
struct AnisoParamValues {
  TextureFloatInterface *anisotropyTex;
  PluginBase *uvwgenPlugin;
  TextureFloatInterface *rotationTex;
  // The generator's interface, looked up at frameBegin; null without one.
  UVWGenInterface *uvwgen = nullptr;

  static void params(LumoSDK::Params<AnisoParamValues> p);
  // Looks the generator's interface up again.
  void refreshUVWGen();
};

// The head, then "ior" .. "trace_refractions" of the glass BSDF.
struct GlassParamValues : ColorTransparencyValues {
  float ior;
  // Declared a colour texture, read through the float interface.
  TextureFloatInterface *iorTex;
  float iorTexMult;
  float cutoff;
  int affectShadows;
  int affectAlpha;
  int traceRefractions;

  static void params(LumoSDK::Params<GlassParamValues> p);
};

// "glossiness" .. "subdivs", after the glass table.
struct GlossyGlassParamValues {
  float glossiness;
  TextureFloatInterface *glossinessTex;
  float glossinessTexMult;
  int subdivs;

  static void params(LumoSDK::Params<GlossyGlassParamValues> p);
};

} // namespace LUtils
