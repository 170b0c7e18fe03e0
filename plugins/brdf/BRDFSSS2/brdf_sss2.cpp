// lumo_BRDFSSS2: translucent materials by the dipole diffusion model over an
// illumination map gathered in the prepass, with closed-form or marched
// single scattering. The user gives the look (diffuse reflectance, mean
// free path in centimetres); the plug-in inverts the model for the albedo.
#include "lumo/param_limits.h"
#include "lumo/sdk.h"
#include "lumo/sequence_interfaces.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/sss2_bsdf.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/render_threads.h"
#include "utils/params/texture_interfaces.h"

using namespace LUtils;

namespace {

// State is built up in three stages. renderBegin registers an illumination map with the renderer,
// frameBegin copies the parameters into the shared settings and computes tables from them, and
// initBRDF evaluates the textured look at each shading point. Samplers get a pointer to the
// settings, not a copy, so these must stay unchanged while a frame is being shaded.
class BRDFSSS2 : public SimpleBSDF<FastSSS2BSDF> {
public:
  explicit BRDFSSS2(LumoPluginDesc *desc) : SimpleBSDF(desc) {}

  static void params(LumoSDK::Params<BRDFSSS2> p) {
    using T = BRDFSSS2;
    p.add("prepass_rate", &T::prepassRate, -1, "Sampling density for the illumination map");
    p.add("interpolation_accuracy", &T::interpolationAccuracy, 1.0f,
          "Interpolation accuracy for the illumination map; normally 1.0 is fine.");
    p.add("scale", &T::scale, 1.0f,
          "Values below 1.0 will make the object look as if it is bigger. Values above 1.0 will make it look as if it "
          "is smaller");
    p.add("ior", &T::ior, 1.5f);
    // Registered on a texture pointer, the default is a constant colour. initBRDF repeats it for a
    // null pointer, so both places have to change together.
    p.add("diffuse_reflectance", &T::diffuseTex, AColor(Color(0.81f, 0.81f, 0.69f), 1.0f));
    p.add("scatter_radius", &T::radiusTex, AColor(Color(0.92f, 0.52f, 0.175f), 1.0f),
          "This is measured in centimeters");
    p.add("scatter_radius_mult", &T::radiusMultTex, 2.0f, "The scatter radius will be multiplied by this number");
    p.add("subdivs", &T::subdivs, 8).clamp(0, LUtils::kMaxSubdivs);
    p.add("phase_function", &T::phaseG, 0.0f);
    p.add("single_scatter", &T::singleScatter, 1);
    p.add("front_scatter", &T::frontScatter, true);
    p.add("back_scatter", &T::backScatter, true);
    p.add("scatter_gi", &T::scatterGI, false);
    p.add("prepass_lod_threshold", &T::lodThreshold, 4.0f);
    p.add("prepass_blur", &T::blur, 1.2f);
  }

  void renderBegin(LumoRenderer *renderer) override {
    SimpleBSDF::renderBegin(renderer);
    // The scatter switches are tested below, before the first frame, so the parameters have to be
    // cached at time 0 here.
    if (paramList) paramList->cacheParams(0.0);
    // The handle starts at -1 and the map empty, so nothing from an earlier render remains when
    // both scatter switches are off.
    settings.lightMap.handle = -1;
    settings.lightMap.map.clear();
    // One map serves front and back scattering, so either switch is enough to register it.
    if ((frontScatter || backScatter) && renderer)
      settings.lightMap.handle = renderer->registerIrradianceMap(&settings.lightMap);
  }

  void frameBegin(LumoRenderer *renderer) override {
    SimpleBSDF::frameBegin(renderer);
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    if (frontScatter) {
      settings.lightMap.rate = prepassRate;
      settings.lightMap.threads = renderThreadCount(sd);
      settings.lightMap.accuracy = interpolationAccuracy;
    }
    auto *units = sd ? static_cast<SequenceDataUnitsInfo *>(sd->newInterface(EXT_SDATA_UNITSINFO)) : nullptr;
    // Centimetres per scene unit, to match a scatter radius given in centimetres. A scene in
    // inches, with a metersScale of 0.0254, gives 2.54; without units information one unit counts
    // as a metre and gives 100.
    unitScale = 100.0f * (units ? float(units->metersScale) : 1.0f);
    // A larger scale means fewer centimetres per unit, so light spreads further across the object
    // and it looks smaller. At a scale of 2, 2.54 becomes 1.27. A scale of 1e-5 or less is
    // ignored, which also avoids dividing by zero.
    if (scale > 1e-5f) unitScale /= scale;
    // The reverse factor, from centimetres to scene units: 1.27 gives about 0.787, the same for
    // each channel.
    for (float &c : settings.channelScale) c = 1.0f / unitScale;
    settings.ior = ior;
    settings.subdivs = subdivs;
    settings.phaseG = phaseG;
    settings.singleScatter = singleScatter;
    settings.frontScatter = frontScatter;
    settings.backScatter = backScatter;
    settings.scatterGI = scatterGI;
    settings.lodThreshold = lodThreshold;
    settings.blur = blur;
    // Must stay last, because a setting assigned after this call would not be reflected in the
    // tables.
    settings.computeTables();
  }

  void initBRDF(LumoContext &rc, CachedBRDF<FastSSS2BSDF> *brdf, int) override {
    SSS2Inputs in;
    in.diffuse = diffuseTex ? diffuseTex->getTexColor(rc).color : Color(0.81f, 0.81f, 0.69f);
    in.radius = radiusTex ? radiusTex->getTexColor(rc).color : Color(0.92f, 0.52f, 0.175f);
    // One factor for all three channels, so it changes the size of the radius but not its tint.
    in.radius *= radiusMultTex ? radiusMultTex->getTexFloat(rc) : 1.0f;
    in.unitScale = unitScale;
    in.prepassRate = prepassRate;
    in.traced = 0;
    // The settings go in by address and are shared by all samplers; only the inputs belong to this
    // point.
    brdf->setup(rc, &settings, in);
  }

  const SSS2Settings &getSettings() const { return settings; }

private:
  TextureInterface *diffuseTex;
  TextureInterface *radiusTex;
  TextureFloatInterface *radiusMultTex;
  // The value for a scene measured in metres at a scale of 1, replaced at every frameBegin.
  float unitScale = 100.0f;
  int prepassRate;
  float scale;
  float interpolationAccuracy;
  float ior;
  int subdivs;
  float phaseG;
  int singleScatter;
  int frontScatter;
  int backScatter;
  int scatterGI;
  float lodThreshold;
  float blur;
  SSS2Settings settings;
};

struct BRDFSSS2Desc : LumoSDK::TypeDesc<BRDFSSS2> {
  BRDFSSS2Desc() : TypeDesc("BRDFSSS2", 2008100201, {EXT_LUMO_PLUGIN, EXT_BSDF}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("BRDFSSS2", "SSS2 BRDF plugin for Lumo", BRDFSSS2Desc);
