// Parameter tables and member bindings of the reflective and glass bases.
#include "plugins/brdf/base/reflective_params.h"

#include "lumo/interface_ids.h"
#include "utils/params/texture_interfaces.h"

namespace LUtils {

void addColorTransparencyParams(LumoParameterListDesc &d) {
  d.addParamColor("color", Color(1.0f, 1.0f, 1.0f));
  d.addParamTexture("color_tex");
  d.addParamFloat("color_tex_mult", 1.0f);
  d.addParamColor("transparency", Color(0.0f, 0.0f, 0.0f));
  d.addParamTexture("transparency_tex");
  d.addParamFloat("transparency_tex_mult", 1.0f);
}

void addReflectiveParams(LumoParameterListDesc &d) {
  addColorTransparencyParams(d);
  d.addParamFloat("cutoff", 0.01f);
  d.addParamBool("back_side", 0);
  d.addParamBool("trace_reflections", 1);
}

void addGlossyReflectiveParams(LumoParameterListDesc &d) {
  addReflectiveParams(d);
  d.addParamFloat("hilightGlossiness", 0.8f);
  d.addParamTextureFloat("hilightGlossiness_tex");
  d.addParamFloat("hilightGlossiness_tex_mult", 1.0f);
  d.addParamFloat("reflectionGlossiness", 0.8f);
  d.addParamTextureFloat("reflectionGlossiness_tex");
  d.addParamFloat("reflectionGlossiness_tex_mult", 1.0f);
  d.addParamInt("subdivs", 8);
}

void addAnisoGlossyReflectiveParams(LumoParameterListDesc &d) {
  addGlossyReflectiveParams(d);
  d.addParamTextureFloat("anisotropy", -1, "Reflection anisotropy in the range (-1, 1)");
  d.addParamPlugin("anisotropy_uvwgen", EXT_UVWGEN);
  d.addParamTextureFloat("anisotropy_rotation", -1, "Anisotropy rotation in the range [0, 1]");
}

void addGlassParams(LumoParameterListDesc &d) {
  addColorTransparencyParams(d);
  d.addParamFloat("ior", 1.55f, -1,
                  "IOR for the glass; this is ignored if the surface has a volume shader (the volume IOR is used).");
  d.addParamTexture("ior_tex");
  d.addParamFloat("ior_tex_mult", 1.0f);
  d.addParamFloat("cutoff", 0.01f);
  d.addParamBool("affect_shadows", 0);
  d.addParamBool("affect_alpha", 0);
  d.addParamBool("trace_refractions", 1);
}

void addGlossyGlassParams(LumoParameterListDesc &d) {
  addGlassParams(d);
  d.addParamFloat("glossiness", 0.8f);
  d.addParamTextureFloat("glossiness_tex");
  d.addParamFloat("glossiness_tex_mult", 1.0f);
  d.addParamInt("subdivs", 8);
}

void ReflectiveParamValues::bind(LumoParameterList *l) {
  if (!l) return;
  l->setParamCache("color", &color);
  l->setParamCache("transparency", &transparency);
  l->setParamCache("color_tex", &colorTex);
  l->setParamCache("transparency_tex", &transparencyTex);
  l->setParamCache("color_tex_mult", &colorTexMult);
  l->setParamCache("transparency_tex_mult", &transparencyTexMult);
  l->setParamCache("cutoff", &cutoff);
  l->setParamCache("back_side", &backSide);
  l->setParamCache("trace_reflections", &traceReflections);
}

void GlossyParamValues::bind(LumoParameterList *l) {
  if (!l) return;
  l->setParamCache("hilightGlossiness", &hilightGlossiness);
  l->setParamCache("reflectionGlossiness", &reflectionGlossiness);
  l->setParamCache("subdivs", &subdivs);
  l->setParamCache("hilightGlossiness_tex", &hilightGlossinessTex);
  l->setParamCache("reflectionGlossiness_tex", &reflectionGlossinessTex);
  l->setParamCache("hilightGlossiness_tex_mult", &hilightGlossinessTexMult);
  l->setParamCache("reflectionGlossiness_tex_mult", &reflectionGlossinessTexMult);
}

void AnisoParamValues::bind(LumoParameterList *l) {
  if (!l) return;
  l->setParamCache("anisotropy", &anisotropyTex);
  l->setParamCache("anisotropy_rotation", &rotationTex);
  l->setParamCache("anisotropy_uvwgen", &uvwgenPlugin);
}

void AnisoParamValues::refreshUVWGen() {
  uvwgen = uvwgenPlugin ? asUVWGen(uvwgenPlugin->newInterface(EXT_UVWGEN)) : nullptr;
}

void GlassParamValues::bind(LumoParameterList *l) {
  if (!l) return;
  l->setParamCache("color", &color);
  l->setParamCache("transparency", &transparency);
  l->setParamCache("ior", &ior);
  l->setParamCache("cutoff", &cutoff);
  l->setParamCache("affect_shadows", &affectShadows);
  l->setParamCache("affect_alpha", &affectAlpha);
  l->setParamCache("trace_refractions", &traceRefractions);
  l->setParamCache("color_tex", &colorTex);
  l->setParamCache("transparency_tex", &transparencyTex);
  l->setParamCache("ior_tex", &iorTex);
  l->setParamCache("color_tex_mult", &colorTexMult);
  l->setParamCache("transparency_tex_mult", &transparencyTexMult);
  l->setParamCache("ior_tex_mult", &iorTexMult);
}

void GlossyGlassParamValues::bind(LumoParameterList *l) {
  if (!l) return;
  l->setParamCache("subdivs", &subdivs);
  l->setParamCache("glossiness", &glossiness);
  l->setParamCache("glossiness_tex", &glossinessTex);
  l->setParamCache("glossiness_tex_mult", &glossinessTexMult);
}

} // namespace LUtils
