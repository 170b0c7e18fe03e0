// lumo_BRDFGlass: clear and frosted glass on the glass base. Neither reads
// mtl_doMaps nor mtl_glossy.
#include "lumo/sdk.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/glass_bsdf.h"
#include "plugins/brdf/base/reflective_base.h"
#include "plugins/sdk/lib_desc.h"

using namespace LUtils;

namespace {

// Glass parameters are evaluated at the shading point into a GlassInputs, which the pooled BRDF's
// setup then takes. Both plug-ins share glassInputsOf for this; the frosted one adds its
// glossiness and subdivs before calling setup. The clear one leaves those two fields as
// GlassInputs constructs them.
GlassInputs glassInputsOf(LumoContext &rc, const GlassParamValues &g) {
  GlassInputs in;
  // The texture multipliers here are scale factors, with the blend weight fixed at 1.
  in.ior = floatBlend(rc, g.iorTex, g.ior, g.iorTexMult, 1.0f);
  in.color = colorBlend(rc, g.colorTex, g.color, g.colorTexMult, 1.0f);
  in.transparency = colorBlend(rc, g.transparencyTex, g.transparency, g.transparencyTexMult, 1.0f);
  // From here on the values have no texture and are the same at every shading point.
  in.cutoff = g.cutoff;
  in.affectShadows = g.affectShadows;
  in.affectAlpha = g.affectAlpha;
  in.traceRefractions = g.traceRefractions;
  return in;
}

class BRDFGlass : public BRDFGlassBase<GlassBRDF> {
public:
  explicit BRDFGlass(LumoPluginDesc *desc) : BRDFGlassBase<GlassBRDF>(desc) {}
  void initBRDF(LumoContext &rc, CachedBRDF<GlassBRDF> *brdf, int) override {
    brdf->setup(rc, glassInputsOf(rc, glass));
  }
};

class BRDFGlassGlossy : public BRDFGlassBase<GlossyGlassBRDF> {
public:
  explicit BRDFGlassGlossy(LumoPluginDesc *desc) : BRDFGlassBase<GlossyGlassBRDF>(desc) {}
  static void params(LumoSDK::Params<BRDFGlassGlossy> p) {
    // This params hides the one in the base class, so the base has to be called by name or the
    // shared glass parameters would not be registered.
    BRDFGlassBase<GlossyGlassBRDF>::params(p);
    GlossyGlassParamValues::params(p.in(&BRDFGlassGlossy::frosted));
  }
  void initBRDF(LumoContext &rc, CachedBRDF<GlossyGlassBRDF> *brdf, int) override {
    // The shared inputs come first because the whole struct is assigned; filling the frosted
    // fields earlier would lose them.
    GlassInputs in = glassInputsOf(rc, glass);
    in.glossiness = floatBlend(rc, frosted.glossinessTex, frosted.glossiness, frosted.glossinessTexMult, 1.0f);
    in.subdivs = frosted.subdivs;
    brdf->setup(rc, in);
  }

private:
  GlossyGlassParamValues frosted;
};

struct BRDFGlassDesc : LumoSDK::TypeDesc<BRDFGlass> {
  BRDFGlassDesc() : TypeDesc("BRDFGlass", 2004110201, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

struct BRDFGlassGlossyDesc : LumoSDK::TypeDesc<BRDFGlassGlossy> {
  BRDFGlassGlossyDesc() : TypeDesc("BRDFGlassGlossy", 2006130101, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFGlass", "Clear and frosted glass BRDFs for Lumo", BRDFGlassDesc, BRDFGlassGlossyDesc);
