// lumo_BRDFRefraction: the refraction layer the scene exporters write for
// every refractive material, and the provider of the fog inside its object.
#include "lumo/lumo_scene.h"
#include "lumo/sdk.h"
#include "lumo/sequence_interfaces.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/reflective_params.h"
#include "plugins/brdf/base/refraction_brdf.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/managed_plugin.h"
#include "utils/params/def_params.h"

using namespace LUtils;

namespace {

class BRDFRefraction : public SimpleBSDF<RefractionBRDF>, public KelVolumeProviderInterface {
public:
  explicit BRDFRefraction(LumoPluginDesc *desc) : SimpleBSDF<RefractionBRDF>(desc) {}

  static void params(LumoSDK::Params<BRDFRefraction> p) {
    using T = BRDFRefraction;
    GlassParamValues::params(p.in(&T::glass));
    p.add("fog_color", &T::fogColor, Color(1.0f, 1.0f, 1.0f), "A fog color");
    p.add("fog_color_mult", &T::fogColorMult, 1.0f, "A multiplier for the fog plugin");
    GlossyGlassParamValues::params(p.in(&T::frosted));
    p.add("translucency_on", &T::translucencyOn, false, "Whether or not transluceny should be turned on");
    p.add("translucency", &T::translucency, Color(1.0f, 1.0f, 1.0f));
    p.add("translucency_tex", &T::translucencyTex);
    p.add("translucency_tex_mult", &T::translucencyTexMult, 1.0f);
    p.add("thickness", &T::thickness, 1e18f);
    p.add("scatter_coeff", &T::scatterCoeff, 0.0f);
    p.add("scatter_direction", &T::scatterDirection, 1.0f);
  }

  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_KEL_VOLUME_PROVIDER) return static_cast<KelVolumeProviderInterface *>(this);
    return SimpleBSDF<RefractionBRDF>::newInterface(id);
  }
  PluginBase *getPlugin() override { return static_cast<LumoBSDF *>(this); }

  // The pool, the plug-in manager of the scene the front end renders (none
  // without scene access), then the parameters at time 0, which the fog
  // takes before the first frame.
  void renderBegin(LumoRenderer *renderer) override {
    SimpleBSDF<RefractionBRDF>::renderBegin(renderer);
    manager = nullptr;
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    auto *access =
        sd ? static_cast<LumoRendererSceneAccess *>(sd->newInterface(EXT_LUMORENDERER_SCENEACCESS)) : nullptr;
    LumoScene *scene = access ? access->getScene() : nullptr;
    manager = scene ? scene->getPluginManager() : nullptr;
    if (LumoParameterList *list = getParameterList()) list->cacheParams(0.0);
  }

  bool hasVolume() override { return true; }

  // One fog per plug-in manager, made on the first call and given the fog
  // colour, its multiplier and the ior again on every call: a fog per call
  // would grow the manager with every render. Called on the thread that
  // drives the render, at renderBegin.
  PluginBase *getVolumePlugin() override {
    Plugin *fog = fogPlugin.get(manager, "VolumeFog");
    if (!fog) return nullptr;
    fogColorValue.setColor(fogColor, 0, 0.0);
    fogMultValue.setFloat(fogColorMult, 0, 0.0);
    fogIorValue.setFloat(glass.ior, 0, 0.0);
    if (auto *lumo = static_cast<LumoPluginInterface *>(fog->newInterface(EXT_LUMO_PLUGIN))) {
      lumo->setParameter(&fogColorValue);
      lumo->setParameter(&fogMultValue);
      lumo->setParameter(&fogIorValue);
    }
    return fog;
  }

  void initBRDF(LumoContext &rc, CachedBRDF<RefractionBRDF> *brdf, int) override {
    const LumoParams::Options &o = renderParams(rc).options;
    const bool maps = o.mtl_doMaps != 0;
    RefractionInputs in;
    in.translucency = colorBlend(rc, maps ? translucencyTex : nullptr, translucency, translucencyTexMult, 1.0f);
    in.transparency =
        colorBlend(rc, maps ? glass.transparencyTex : nullptr, glass.transparency, glass.transparencyTexMult, 1.0f);
    in.color = colorBlend(rc, maps ? glass.colorTex : nullptr, glass.color, glass.colorTexMult, 1.0f);
    in.glossiness = o.mtl_glossy ? floatBlend(rc, maps ? frosted.glossinessTex : nullptr, frosted.glossiness,
                                              frosted.glossinessTexMult, 1.0f)
                                 : 1.0f;
    in.ior = floatBlend(rc, maps ? glass.iorTex : nullptr, glass.ior, glass.iorTexMult, 1.0f);
    in.cutoff = glass.cutoff;
    in.affectShadows = glass.affectShadows;
    in.affectAlpha = glass.affectAlpha;
    in.traceRefractions = glass.traceRefractions;
    in.subdivs = frosted.subdivs;
    in.translucencyOn = translucencyOn;
    in.thickness = thickness;
    in.scatterCoeff = scatterCoeff;
    in.scatterDirection = scatterDirection;
    brdf->setup(rc, in);
  }

private:
  GlassParamValues glass;
  Color fogColor;
  float fogColorMult;
  GlossyGlassParamValues frosted;
  int translucencyOn;
  Color translucency;
  TextureInterface *translucencyTex;
  float translucencyTexMult;
  float thickness;
  float scatterCoeff;
  float scatterDirection;

  PluginManager *manager = nullptr;
  // The fog, owned by the plug-in manager.
  ManagedPlugin fogPlugin;
  // The fog's parameter values; set values are not owned by the fog's list.
  DefColorParam fogColorValue{"color", Color(1.0f)};
  DefFloatParam fogMultValue{"color_mult", 1.0f};
  DefFloatParam fogIorValue{"ior", 1.55f};
};

struct BRDFRefractionDesc : LumoSDK::TypeDesc<BRDFRefraction> {
  BRDFRefractionDesc() : TypeDesc("BRDFRefraction", 0x2EC6F21B65ull, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFRefraction", "All purpose refraction shader that wraps Glass, Glossy Glass, and Translucency",
                    BRDFRefractionDesc);
