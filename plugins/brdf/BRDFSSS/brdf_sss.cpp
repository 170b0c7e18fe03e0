// lumo_BRDFSSS: a translucent surface shaded by a single scattering event in
// the medium behind it.
#include <cmath>

#include "lumo/param_limits.h"
#include "lumo/sdk.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/sss_brdf.h"
#include "plugins/sdk/lib_desc.h"

using namespace LUtils;

namespace {

// Textured parameters are evaluated at each shading point into an SSSInputs, and the pooled BRDF's
// setup takes it once it is complete. The colour gets an extra step under the linear workflow. The
// textures are used whatever mtl_doMaps says, and the call's flags play no part.
class BRDFSSS : public SimpleBSDF<SSSBRDF> {
public:
  explicit BRDFSSS(LumoPluginDesc *desc) : SimpleBSDF<SSSBRDF>(desc) {}

  static void params(LumoSDK::Params<BRDFSSS> p) {
    using T = BRDFSSS;
    p.add("color", &T::color, Color(1.0f, 1.0f, 1.0f));
    p.add("color_tex", &T::colorTex);
    p.add("color_tex_mult", &T::colorTexMult, 1.0f);
    p.add("translucency", &T::translucency, Color(1.0f, 1.0f, 1.0f));
    p.add("translucency_tex", &T::translucencyTex);
    p.add("translucency_tex_mult", &T::translucencyTexMult, 1.0f);
    p.add("glossiness", &T::glossiness, 0.0f);
    p.add("glossiness_tex", &T::glossinessTex);
    p.add("glossiness_tex_mult", &T::glossinessTexMult, 1.0f);
    p.add("subdivs", &T::subdivs, 8).clamp(0, LUtils::kMaxSubdivs);
    // The upper limit lies just below the largest float, so the clamped value stays finite when
    // stored. The default of 1e18 is in effect unlimited.
    p.add("thickness", &T::thickness, 1e18f).clamp(0.0, 3.4e38);
    p.add("scatter_coeff", &T::scatterCoeff, 0.0f);
    p.add("scatter_direction", &T::scatterDirection, 1.0f);
  }

  void initBRDF(LumoContext &rc, CachedBRDF<SSSBRDF> *brdf, int) override {
    SSSInputs in;
    // The multipliers are the textures' blend weights.
    in.color = colorBlend(rc, colorTex, color, 1.0f, colorTexMult);
    const LumoParams &options = renderParams(rc);
    const float gamma = options.color_mapping.gamma;
    // Applied after the blend, so the fixed colour and the texture are both converted: with a
    // gamma of 2.2, 0.5 becomes about 0.218. A gamma of 1 would change nothing, so the three
    // powers are skipped.
    if (options.color_mapping.linearWorkflow && gamma != 1.0f)
      in.color = Color(std::pow(in.color.r, gamma), std::pow(in.color.g, gamma), std::pow(in.color.b, gamma));
    in.glossiness = floatBlend(rc, glossinessTex, glossiness, 1.0f, glossinessTexMult);
    // Translucency is blended like the colour but gets no gamma step, even under the linear
    // workflow.
    in.translucency = colorBlend(rc, translucencyTex, translucency, 1.0f, translucencyTexMult);
    // These four have no textures and are the same at every shading point.
    in.subdivs = subdivs;
    in.thickness = thickness;
    in.scatterCoeff = scatterCoeff;
    in.scatterDirection = scatterDirection;
    // Runs last, because setup has to see every field filled in.
    brdf->setup(rc, in);
  }

private:
  Color color;
  TextureInterface *colorTex;
  float colorTexMult;
  Color translucency;
  TextureInterface *translucencyTex;
  float translucencyTexMult;
  float glossiness;
  TextureFloatInterface *glossinessTex;
  float glossinessTexMult;
  // Limited to 0..kMaxSubdivs when registered, so initBRDF passes it on without a check.
  int subdivs;
  float thickness;
  float scatterCoeff;
  float scatterDirection;
};

struct BRDFSSSDesc : LumoSDK::TypeDesc<BRDFSSS> {
  BRDFSSSDesc() : TypeDesc("BRDFSSS", 2006012301, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFSSS", "SSS BRDF plugin for Lumo", BRDFSSSDesc);
