// The parameter tables of the reflective and glass bases.
#include "plugins/brdf/base/reflective_params.h"
#include "lumo/param_limits.h"

#include "lumo/interface_ids.h"
#include "utils/params/texture_interfaces.h"

namespace LUtils {

// Binds each table name to a member and its default, so the core can fill the structs by name. The
// two tables whose structs derive from the colour and transparency head call its params first and
// then add their own entries; the glossy, anisotropic and glossy glass tables are separate structs
// that register on their own. Texture entries carry no default here. The anisotropy generator is
// bound as a plug-in, and refreshUVWGen turns it into the interface that is used for shading.
void ColorTransparencyValues::params(LumoSDK::Params<ColorTransparencyValues> p) {
  using V = ColorTransparencyValues;
  p.add("color", &V::color, Color(1.0f, 1.0f, 1.0f));
  p.add("color_tex", &V::colorTex);
  p.add("color_tex_mult", &V::colorTexMult, 1.0f);
  p.add("transparency", &V::transparency, Color(0.0f, 0.0f, 0.0f));
  p.add("transparency_tex", &V::transparencyTex);
  p.add("transparency_tex_mult", &V::transparencyTexMult, 1.0f);
}

void ReflectiveParamValues::params(LumoSDK::Params<ReflectiveParamValues> p) {
  using V = ReflectiveParamValues;
  // Registered first, so that the shared head precedes the entries below.
  ColorTransparencyValues::params(p);
  p.add("cutoff", &V::cutoff, 0.01f);
  p.add("back_side", &V::backSide, false);
  p.add("trace_reflections", &V::traceReflections, true);
}

void GlossyParamValues::params(LumoSDK::Params<GlossyParamValues> p) {
  using V = GlossyParamValues;
  p.add("hilightGlossiness", &V::hilightGlossiness, 0.8f);
  p.add("hilightGlossiness_tex", &V::hilightGlossinessTex);
  p.add("hilightGlossiness_tex_mult", &V::hilightGlossinessTexMult, 1.0f);
  p.add("reflectionGlossiness", &V::reflectionGlossiness, 0.8f);
  p.add("reflectionGlossiness_tex", &V::reflectionGlossinessTex);
  p.add("reflectionGlossiness_tex_mult", &V::reflectionGlossinessTexMult, 1.0f);
  // Bounded at both ends, so a negative count cannot be stored through the table.
  p.add("subdivs", &V::subdivs, 8).clamp(0, LUtils::kMaxSubdivs);
}

void AnisoParamValues::params(LumoSDK::Params<AnisoParamValues> p) {
  using V = AnisoParamValues;
  // Neither this nor the rotation has a scalar value or multiplier beside it, so a null texture
  // leaves the struct without a number to fall back on.
  p.add("anisotropy", &V::anisotropyTex, "Reflection anisotropy in the range (-1, 1)");
  p.add("anisotropy_uvwgen", &V::uvwgenPlugin, EXT_UVWGEN);
  p.add("anisotropy_rotation", &V::rotationTex, "Anisotropy rotation in the range [0, 1]");
}

// Run this after uvwgenPlugin is bound and again whenever it may have changed, as uvwgen is a
// cached pointer. An unset plug-in resets it to null.
void AnisoParamValues::refreshUVWGen() {
  uvwgen = uvwgenPlugin ? asUVWGen(uvwgenPlugin->newInterface(EXT_UVWGEN)) : nullptr;
}

void GlassParamValues::params(LumoSDK::Params<GlassParamValues> p) {
  using V = GlassParamValues;
  ColorTransparencyValues::params(p);
  p.add("ior", &V::ior, 1.55f,
        "IOR for the glass; this is ignored if the surface has a volume shader (the volume IOR is used).");
  // The tag is needed because the member has the float interface type while the parameter is
  // declared a colour texture.
  p.add("ior_tex", &V::iorTex, LumoSDK::fromColorTexture);
  p.add("ior_tex_mult", &V::iorTexMult, 1.0f);
  p.add("cutoff", &V::cutoff, 0.01f);
  p.add("affect_shadows", &V::affectShadows, false);
  p.add("affect_alpha", &V::affectAlpha, false);
  p.add("trace_refractions", &V::traceRefractions, true);
}

void GlossyGlassParamValues::params(LumoSDK::Params<GlossyGlassParamValues> p) {
  using V = GlossyGlassParamValues;
  p.add("glossiness", &V::glossiness, 0.8f);
  p.add("glossiness_tex", &V::glossinessTex);
  p.add("glossiness_tex_mult", &V::glossinessTexMult, 1.0f);
  p.add("subdivs", &V::subdivs, 8).clamp(0, LUtils::kMaxSubdivs);
}

} // namespace LUtils
