// The parameter tables and cached members of the reflective, glossy,
// anisotropic and glass BSDF bases, compiled once for every BRDF library.
// Members are bound in the plug-in's constructor and refreshed by the core
// at every frameBegin; render threads only read them.
#pragma once

#include "lumo/parameter_list.h"
#include "lumo/parameter_list_desc.h"
#include "utils/math/math.h"

namespace LUtils {

class PluginBase;
class TextureInterface;
class TextureFloatInterface;
class UVWGenInterface;

// "color", "color_tex", "color_tex_mult", "transparency", "transparency_tex",
// "transparency_tex_mult": the head of every BRDF table.
void addColorTransparencyParams(LumoParameterListDesc &desc);
// The head, then "cutoff", "back_side", "trace_reflections".
void addReflectiveParams(LumoParameterListDesc &desc);
// The reflective table, then "hilightGlossiness" .. "subdivs".
void addGlossyReflectiveParams(LumoParameterListDesc &desc);
// The glossy table, then "anisotropy", "anisotropy_uvwgen", "anisotropy_rotation".
void addAnisoGlossyReflectiveParams(LumoParameterListDesc &desc);
// "color" .. "trace_refractions" of the glass BSDF.
void addGlassParams(LumoParameterListDesc &desc);
// The glass table, then "glossiness" .. "subdivs".
void addGlossyGlassParams(LumoParameterListDesc &desc);

struct ReflectiveParamValues {
  Color color{1.0f};
  Color transparency{0.0f};
  TextureInterface *colorTex = nullptr;
  TextureInterface *transparencyTex = nullptr;
  float colorTexMult = 1.0f;
  float transparencyTexMult = 1.0f;
  float cutoff = 0.01f;
  int backSide = 0;
  int traceReflections = 1;

  void bind(LumoParameterList *list);
};

struct GlossyParamValues {
  float hilightGlossiness = 0.8f;
  float reflectionGlossiness = 0.8f;
  int subdivs = 8;
  TextureFloatInterface *hilightGlossinessTex = nullptr;
  TextureFloatInterface *reflectionGlossinessTex = nullptr;
  float hilightGlossinessTexMult = 1.0f;
  float reflectionGlossinessTexMult = 1.0f;
  // Not a parameter: taken from the renderer at renderBegin.
  int samplerId = 0;

  void bind(LumoParameterList *list);
};

struct AnisoParamValues {
  TextureFloatInterface *anisotropyTex = nullptr;
  TextureFloatInterface *rotationTex = nullptr;
  PluginBase *uvwgenPlugin = nullptr;
  // The generator's interface, looked up at frameBegin; null without one.
  UVWGenInterface *uvwgen = nullptr;

  void bind(LumoParameterList *list);
  // Looks the generator's interface up again.
  void refreshUVWGen();
};

struct GlassParamValues {
  Color color{1.0f};
  Color transparency{0.0f};
  float ior = 1.55f;
  float cutoff = 0.01f;
  int affectShadows = 0;
  int affectAlpha = 0;
  int traceRefractions = 1;
  TextureInterface *colorTex = nullptr;
  TextureInterface *transparencyTex = nullptr;
  // Declared a colour texture, read through the float interface.
  TextureFloatInterface *iorTex = nullptr;
  float colorTexMult = 1.0f;
  float transparencyTexMult = 1.0f;
  float iorTexMult = 1.0f;

  void bind(LumoParameterList *list);
};

struct GlossyGlassParamValues {
  int subdivs = 8;
  float glossiness = 0.8f;
  TextureFloatInterface *glossinessTex = nullptr;
  float glossinessTexMult = 1.0f;

  void bind(LumoParameterList *list);
};

} // namespace LUtils
