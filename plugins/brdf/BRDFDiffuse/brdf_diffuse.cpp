// lumo_BRDFDiffuse: the Lambert layer of every exported material and its
// variant with a back colour for materials lit from behind.
#include "lumo/sdk.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"
#include "plugins/brdf/base/diffuse_brdf.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/reflective_params.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/params/texture_interfaces.h"

using namespace LUtils;

namespace {

// Two diffuse plug-ins work out a colour and a transparency for each shading point and pass them
// to the pooled BRDF's setup. The regular one can take its transparency from the colour texture's
// alpha; the other can swap in a separate back colour, depending on the ray. Both put null in
// place of their textures when mtl_doMaps is off, so the fixed values have to make sense alone.
class BRDFDiffuse : public SimpleBSDF<MyDiffuseBRDF> {
public:
  explicit BRDFDiffuse(LumoPluginDesc *desc) : SimpleBSDF(desc) {}
  static void params(LumoSDK::Params<BRDFDiffuse> p) {
    ColorTransparencyValues::params(p.in(&BRDFDiffuse::values));
    p.add("use_color_tex_alpha_as_transparency", &BRDFDiffuse::useAlpha, false);
  }

  void initBRDF(LumoContext &rc, CachedBRDF<MyDiffuseBRDF> *brdf, int flags) override {
    const bool maps = renderParams(rc).options.mtl_doMaps != 0;
    TextureInterface *colorTex = maps ? values.colorTex : nullptr;
    Color color, transparency;
    if (useAlpha) {
      if (colorTex) {
        const AColor c = colorTex->getTexColor(rc);
        // Clamps alpha to 0..1 so the transparency stays in that range too: alpha 0.25 gives 0.75,
        // and alpha 1.7 counts as 1 and gives 0. A NaN alpha fails the comparison and becomes 0,
        // which is fully transparent.
        float a = c.alpha > 0.0f ? c.alpha : 0.0f;
        if (a > 1.0f) a = 1.0f;
        // The multiplier scales the colour only; the alpha is used as it was read.
        color = c.color * values.colorTexMult;
        transparency = Color(1.0f - a);
      } else {
        // With no texture, or with maps switched off, there is no alpha to read, so the surface is
        // opaque. The transparency parameter and its texture have no part in the alpha mode.
        color = values.color;
        transparency = Color(0.0f);
      }
    } else {
      // Here the multiplier scales the texture, and the blend weight is fixed at 1.
      color = colorBlend(rc, colorTex, values.color, values.colorTexMult, 1.0f);
      transparency = colorBlend(rc, maps ? values.transparencyTex : nullptr, values.transparency,
                                values.transparencyTexMult, 1.0f);
    }
    brdf->setup(color, transparency, rc, sideFlagOf(flags));
  }

private:
  ColorTransparencyValues values;
  int useAlpha;
};

// Takes the same colour and transparency parameters as BRDFDiffuse but ignores the call's flags,
// passing 0 where the other passes a side flag.
class BRDFDiffuse_forSSS : public SimpleBSDF<MyDiffuseBRDF_forSSS> {
public:
  explicit BRDFDiffuse_forSSS(LumoPluginDesc *desc) : SimpleBSDF(desc) {}
  static void params(LumoSDK::Params<BRDFDiffuse_forSSS> p) {
    ColorTransparencyValues::params(p.in(&BRDFDiffuse_forSSS::values));
    p.add("back_color", &BRDFDiffuse_forSSS::backColorTex, "Color on the back sides of the material");
  }

  // Here a texture multiplier is the texture's blend weight over the fixed value.
  void initBRDF(LumoContext &rc, CachedBRDF<MyDiffuseBRDF_forSSS> *brdf, int) override {
    const bool maps = renderParams(rc).options.mtl_doMaps != 0;
    Color color = colorBlend(rc, maps ? values.colorTex : nullptr, values.color, 1.0f, values.colorTexMult);
    Color transparency =
        colorBlend(rc, maps ? values.transparencyTex : nullptr, values.transparency, 1.0f, values.transparencyTexMult);
    // The ray decides this, not the side that was hit. The back colour replaces both values
    // computed above and makes the surface opaque; the fixed value behind the back texture is
    // white.
    if (rc.rayFlags & LumoContext::flagBackColor) {
      color = colorBlend(rc, maps ? backColorTex : nullptr, Color(1.0f), 1.0f, 1.0f);
      transparency = Color(0.0f);
    }
    brdf->setup(color, transparency, rc, 0);
  }

private:
  ColorTransparencyValues values;
  TextureInterface *backColorTex;
};

struct BRDFDiffuseDesc : LumoSDK::TypeDesc<BRDFDiffuse> {
  BRDFDiffuseDesc() : TypeDesc("BRDFDiffuse", 2004101901, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

struct BRDFDiffuse_forSSSDesc : LumoSDK::TypeDesc<BRDFDiffuse_forSSS> {
  BRDFDiffuse_forSSSDesc() : TypeDesc("BRDFDiffuse_forSSS", 2007010103, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFDiffuse", "Diffuse BRDFs for regular and sss materials", BRDFDiffuseDesc,
                    BRDFDiffuse_forSSSDesc);
