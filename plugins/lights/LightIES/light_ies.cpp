// LightIES: a point light whose intensity in each direction comes from a
// luminaire's IES photometric file, read at render begin and scaled to the
// scene's photometric units; with soft_shadows its shadow rays start on the
// luminous opening the file describes.
#include <cmath>

#include "lumo/geometry/render_services.h"
#include "lumo/parameter_list.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/lights/LightIES/ies_profile.h"
#include "plugins/lights/base/light_math.h"
#include "plugins/lights/base/lumo_light.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/containers/string_ops.h"
#include "utils/messages/progress_callback.h"

namespace {

using namespace LumoTextures;

class IESLight : public PhotoPointLight {
public:
  explicit IESLight(LumoPluginDesc *desc) : PhotoPointLight(desc) {}
  // No units and no shadow size: the file gives the intensity, the opening
  // the shadow shape.
  static void params(LumoSDK::Params<IESLight> p) {
    using L = IESLight;
    CommonLight::params(p);
    PhotoPointLight::shadowSampleParams(p);
    p.add("ies_file", &L::iesFile, "", LumoSDK::inputFile, "IES file with luminaire description");
    p.add("filter_color", &L::filterColor, Color(1.0f, 1.0f, 1.0f));
    p.add("soft_shadows", &L::softShadowsParam, false,
          "true to use the shape of the light as described in the IES profile");
    p.add("area_speculars", &L::areaSpecularsParam, true,
          "true to cause specular highlights produced by the light to match the light shape; false to always "
          "produce speculars as a point light");
    p.add("power", &L::power, 0.0f,
          "Limuous power (in lm); if zero, the default lumious power from the IES profile is used.");
  }

  float getLightArea() override { return 1.0f; }

  // The file is read once a render, with the path resolved as every asset's.
  void renderBegin(LumoRenderer *renderer) override {
    PhotoPointLight::renderBegin(renderer);
    if (paramList) paramList->cacheParams(0.0);
    char path[512];
    LUtils::copyString(path, iesFile ? iesFile : "", sizeof path);
    LUtils::LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    LUtils::ProgressCallback *progress = sd ? sd->progress : nullptr;
    // A file outside a slave's job folder is not opened (the lookup says
    // so); one that is not found is tried, for the profile's own error.
    if (path[0] && LUtils::lookUpAssetPath(path, sizeof path, progress) == LUtils::AssetLookup::Refused) return;
    const LUtils::ErrorCode error = profile.load(path);
    if (error.error() && progress) progress->msgErrorRecord(&error);
    const IESProfile::Missing &m = profile.missing;
    if (m.any() && progress)
      progress->msgWarning("IES profile \"%s\" ends early: %d of %d vertical angles, %d of %d horizontal angles and "
                           "%d of %d candela values are missing and count as 0\n",
                           path, m.vertical, int(profile.vAngles.size()), m.horizontal, int(profile.hAngles.size()),
                           m.candela, int(profile.candela.size()));
  }

  void renderEnd(LumoRenderer *renderer) override {
    PhotoPointLight::renderEnd(renderer);
    profile.clear();
  }

  // Candela to the scene's photometric units, normalised by the colour's
  // average (a black colour gives a black light, not a division by zero),
  // rescaled to `power` when both it and the file's lumens are positive.
  void frameBegin(LumoRenderer *renderer) override {
    pointFrameSetup(renderer);
    softShadows = softShadowsParam;
    areaSpeculars = areaSpecularsParam;
    const PhotometricScales scales = photometricScales(renderer ? renderer->getSequenceData() : nullptr);
    metersScale = scales.meters;
    float k = scales.q;
    const float average = colorAverage(color);
    k = average != 0.0f ? k / average : 0.0f;
    if (power > 0.0f && profile.totalLumens > 0.0f) k *= power / profile.totalLumens;
    color *= filterColor * k;
    shadowColor *= filterColor * k;
  }

  Vector samplePoint(const LumoContext &, const Vector &start, float u, float v, float &range,
                     const Vector *) override {
    range = 1.0f;
    Vector p = transform.offs;
    if (softShadows) p += transform.m * profile.shapePoint(u, v, metersScale);
    return p - start;
  }

  Vector getLightVector(const LumoContext &rc) override { return lightVectorAtOrigin(rc); }

  // The profile's intensity towards the point over the squared distance,
  // held at 1e-12 so a point at the light stays finite. Smooth (bilinear)
  // where the core asks for cheap lights, curved elsewhere.
  Color getAttenuation(const LumoContext &rc) override {
    const Vector d = -lightVectorAtOrigin(rc);
    const bool smooth = rc.lightEvaluation > 0 || (rc.rayFlags & LumoContext::flagSmoothLights);
    const float i = profile.intensity(localDirection(d), smooth ? IESProfile::bilinear : IESProfile::curved);
    const float a = i / std::fmax(dotf(d, d), 1e-12f);
    return Color(a, a, a);
  }

  Color sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) override {
    return sampleIlluminationNoFrame(rc, brdf, irradiance);
  }

  // Uniform over the sphere, carrying the profile's intensity that way.
  void emitPhoton(LumoContext &rc, float k) override {
    const PhotonSamples s = drawPhotonSamples(rc);
    const Vector dir = uniformSphereDirection(s.u1, s.u2);
    const float i = profile.intensity(localDirection(dir), IESProfile::curved);
    startPhoton(rc, s, transform.offs, dir, color * (i * 2.0f * k), 1e18f, 1e18f);
  }
  void getEmissionPdf(LumoContext &, float &area, float &direction) override {
    area = 1e18f;
    direction = 1e18f;
  }

  char *iesFile;
  Color filterColor;
  int softShadowsParam;
  int areaSpecularsParam;
  float power;

  IESProfile profile;
  float metersScale = 1.0f;

private:
  Vector localDirection(const Vector &d) const {
    Vector l = invTransform.m * d;
    const float len = l.length();
    return len >= 1e-6f ? l / len : l;
  }
};

struct LightIESDesc : LumoSDK::TypeDesc<IESLight> {
  LightIESDesc() : TypeDesc("LightIES", 2007040501, {LUtils::EXT_LIGHT, LUtils::EXT_LUMO_PLUGIN}) {}
};

LUMO_PLUGIN_LIBRARY("LightIES", "IES photometric light plugin for Lumo", LightIESDesc);

} // namespace
