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

struct BRDFDiffuseParams : LumoParameterListDesc {
  BRDFDiffuseParams() {
    addColorTransparencyParams(*this);
    addParamBool("use_color_tex_alpha_as_transparency", 0);
  }
};

struct BRDFDiffuse_forSSSParams : LumoParameterListDesc {
  BRDFDiffuse_forSSSParams() {
    addColorTransparencyParams(*this);
    addParamTexture("back_color", -1, "Color on the back sides of the material");
  }
};

// The members both types bind.
struct DiffuseValues {
  Color color{1.0f};
  Color transparency{0.0f};
  float colorTexMult = 1.0f;
  float transparencyTexMult = 1.0f;
  TextureInterface *colorTex = nullptr;
  TextureInterface *transparencyTex = nullptr;

  void bind(LumoParameterList *l) {
    if (!l) return;
    l->setParamCache("color", &color);
    l->setParamCache("transparency", &transparency);
    l->setParamCache("color_tex_mult", &colorTexMult);
    l->setParamCache("transparency_tex_mult", &transparencyTexMult);
    l->setParamCache("color_tex", &colorTex);
    l->setParamCache("transparency_tex", &transparencyTex);
  }
};

class BRDFDiffuse : public SimpleBSDF<MyDiffuseBRDF> {
public:
  explicit BRDFDiffuse(LumoPluginDesc *desc) : SimpleBSDF(desc) {
    values.bind(paramList);
    if (paramList) paramList->setParamCache("use_color_tex_alpha_as_transparency", &useAlpha);
  }

  void initBRDF(LumoContext &rc, CachedBRDF<MyDiffuseBRDF> *brdf, int flags) override {
    const bool maps = renderParams(rc).options.mtl_doMaps != 0;
    TextureInterface *colorTex = maps ? values.colorTex : nullptr;
    Color color, transparency;
    if (useAlpha) {
      if (colorTex) {
        const AColor c = colorTex->getTexColor(rc);
        float a = c.alpha > 0.0f ? c.alpha : 0.0f;
        if (a > 1.0f) a = 1.0f;
        color = c.color * values.colorTexMult;
        transparency = Color(1.0f - a);
      } else {
        color = values.color;
        transparency = Color(0.0f);
      }
    } else {
      color = colorBlend(rc, colorTex, values.color, values.colorTexMult, 1.0f);
      transparency = colorBlend(rc, maps ? values.transparencyTex : nullptr, values.transparency,
                                values.transparencyTexMult, 1.0f);
    }
    brdf->setup(color, transparency, rc, sideFlagOf(flags));
  }

private:
  DiffuseValues values;
  int useAlpha = 0;
};

class BRDFDiffuse_forSSS : public SimpleBSDF<MyDiffuseBRDF_forSSS> {
public:
  explicit BRDFDiffuse_forSSS(LumoPluginDesc *desc) : SimpleBSDF(desc) {
    values.bind(paramList);
    if (paramList) paramList->setParamCache("back_color", &backColorTex);
  }

  // Here a texture multiplier is the texture's blend weight over the fixed value.
  void initBRDF(LumoContext &rc, CachedBRDF<MyDiffuseBRDF_forSSS> *brdf, int) override {
    const bool maps = renderParams(rc).options.mtl_doMaps != 0;
    Color color = colorBlend(rc, maps ? values.colorTex : nullptr, values.color, 1.0f, values.colorTexMult);
    Color transparency = colorBlend(rc, maps ? values.transparencyTex : nullptr, values.transparency, 1.0f,
                                    values.transparencyTexMult);
    if (rc.rayFlags & LumoContext::flagBackColor) {
      color = colorBlend(rc, maps ? backColorTex : nullptr, Color(1.0f), 1.0f, 1.0f);
      transparency = Color(0.0f);
    }
    brdf->setup(color, transparency, rc, 0);
  }

private:
  DiffuseValues values;
  TextureInterface *backColorTex = nullptr;
};

struct BRDFDiffuseDesc : LumoSDK::TypeDesc<BRDFDiffuse, BRDFDiffuseParams> {
  BRDFDiffuseDesc() : TypeDesc("BRDFDiffuse", 2004101901, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

struct BRDFDiffuse_forSSSDesc : LumoSDK::TypeDesc<BRDFDiffuse_forSSS, BRDFDiffuse_forSSSParams> {
  BRDFDiffuse_forSSSDesc() : TypeDesc("BRDFDiffuse_forSSS", 2007010103, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFDiffuse", "Diffuse BRDFs for regular and sss materials", BRDFDiffuseDesc,
                    BRDFDiffuse_forSSSDesc);
