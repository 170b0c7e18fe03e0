// VolumeFog, an absorbing fog whose transmittance is a per-channel power law
// in the segment length, and VolumeScatterFog, the same fog that also
// gathers the light scattered towards the viewer along the segment.
#include <algorithm>
#include <cmath>

#include "lumo/geometry/intersection_data.h"
#include "lumo/lumo_context.h"
#include "lumo/lumo_plugin.h"
#include "lumo/param_limits.h"
#include "lumo/plugin_renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/volume.h"
#include "plugins/misc/base/scatter_lobe.h"
#include "plugins/misc/base/white_brdf.h"
#include "plugins/sdk/lib_desc.h"

namespace {

using LUtils::AdaptiveColorSampler;
using LUtils::Color;
using LUtils::DMCSampler;
using LUtils::LumoContext;
using LUtils::LumoPluginDesc;
using LUtils::LumoRenderer;
using LUtils::PluginBase;
using LUtils::PluginInterface;
using LUtils::Vector;

// The identifier the fog's samples are drawn under.
constexpr uint32_t kScatterSamplerId = 89213782;
// A fog this clear scatters too little to be worth sampling.
constexpr float kClearTransmittance = 0.9999f;

// Applies one exponent to each channel separately, so channels of different strength drift apart
// as it grows.
Color powColor(const Color &c, float e) { return Color(std::pow(c.r, e), std::pow(c.g, e), std::pow(c.b, e)); }

// A volume plug-in: EXT_VOLUMETRIC gives the volume part.
class LumoVolumetric : public LUtils::LumoPlugin, public LUtils::VolumetricInterface {
public:
  explicit LumoVolumetric(LumoPluginDesc *desc) : LumoPlugin(desc) {}
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    // The cast matters: the volume part is a second base with its own address inside the object,
    // and a pointer to the plug-in would not do in its place.
    if (id == LUtils::EXT_VOLUMETRIC) return static_cast<LUtils::VolumetricInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
};

// frameBegin condenses color, color_mult and bias into unitTransmittance and exponent. Shading
// reads just those two, so a parameter change takes effect at the next frameBegin.
class VolumeFog : public LumoVolumetric {
public:
  explicit VolumeFog(LumoPluginDesc *desc) : LumoVolumetric(desc) {}
  static void params(LumoSDK::Params<VolumeFog> p) {
    p.add("color", &VolumeFog::color, Color(0.5f, 0.5f, 0.5f), "Fog color");
    p.add("color_mult", &VolumeFog::colorMult, 0.1f, "Fog color multiplier");
    p.add("ior", &VolumeFog::ior, 1.0f, "The IOR for the volume");
    p.add("bias", &VolumeFog::bias, 0.0f, "Bias for the fogging distance");
  }

  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    // With the defaults each channel is 0.5 to the power 0.1 = 0.933 over one unit, and 0.5 again
    // over ten.
    unitTransmittance = powColor(color, colorMult);
    // Both branches give 1 at bias 0 and stay positive: bias 1 gives 0.5, bias -1 gives 2. A
    // positive bias weakens the growth of the fog beyond one unit, a negative one strengthens it;
    // at distance 1 the bias has no effect.
    exponent = bias > 0.0f ? 1.0f / (bias + 1.0f) : 1.0f - bias;
  }

  void shade(LumoContext &rc) override {
    const Vector segment = rc.hitPoint - rc.rayOrigin;
    attenuate(rc, segment.length());
  }
  float getIOR() override { return ior; }
  // The clearest channel decides; VolumeScatterFog bases its sampling on it.
  float getMaxTransmittance() override {
    return std::max(unitTransmittance.r, std::max(unitTransmittance.g, unitTransmittance.b));
  }

protected:
  // The transmittance over a distance d.
  Color transmittance(float d) const { return powColor(unitTransmittance, std::pow(d, exponent)); }
  // Overwrites the results instead of adding to them, so it has to run before any scattered light
  // is added. At distance 0 the transmittance is 1 and the fog leaves no trace.
  void attenuate(LumoContext &rc, float d) const {
    const Color t = transmittance(d);
    rc.resultColor() = Color(0.0f);
    rc.resultTransparency() = t;
    rc.resultAlphaTransparency() = t;
    // A fog color above 1 gives a transmittance above 1; the clamp keeps its alpha from going
    // negative.
    rc.resultAlpha() = Color(std::max(0.0f, 1.0f - t.r), std::max(0.0f, 1.0f - t.g), std::max(0.0f, 1.0f - t.b));
  }

  Color color;
  float colorMult;
  float ior;
  float bias;
  // Derived at frame begin: the transmittance over one unit and the exponent
  // of the distance.
  Color unitTransmittance{0.5f};
  float exponent = 1.0f;
};

// Absorbs like its base, then adds light gathered by ScatterSampler at random points of the
// segment. A logTransmittance of 0 marks a fog that does not scatter.
class VolumeScatterFog : public VolumeFog {
public:
  explicit VolumeScatterFog(LumoPluginDesc *desc) : VolumeFog(desc) {}
  static void params(LumoSDK::Params<VolumeScatterFog> p) {
    using S = VolumeScatterFog;
    VolumeFog::params(p);
    // The sample count is the square of this: 8 gives 64.
    p.add("subdivs", &S::subdivs, 8, "Subdivs for the scattering samples").clamp(0, LUtils::kMaxSubdivs);
    p.add("thickness", &S::thickness, 1e18f, "Maximum distance to trace into the objects");
    p.add("light_mult", &S::lightMult, 1.0f, "Multiplier for the sss effect");
    p.add("scatter_coeff", &S::scatterCoeff, 0.0f,
          "Scatter coefficient (0.0 is full scattering; 1.0 is purely directional)");
    p.add("scatter_direction", &S::scatterDirection, 1.0f,
          "Scatter direction (0.0 is forward away from the viewer; 1.0 is backward towards the viewer)");
    p.add("scatter_levels", &S::scatterLevels, 1, "Maximum number of scattering bounces");
    p.add("environment_fog", &S::environmentFog, false,
          "true if this is environment fog and false if it is inside an object");
  }

  void frameBegin(LumoRenderer *renderer) override {
    // The base must run first, since getMaxTransmittance reads the unitTransmittance it computes.
    VolumeFog::frameBegin(renderer);
    maxTransmittance = getMaxTransmittance();
    // A fog that lets nothing through has no logarithm: it only absorbs.
    logTransmittance =
        maxTransmittance > kClearTransmittance || !(maxTransmittance > 0.0f) ? 0.0f : std::log(maxTransmittance);
  }

  void shade(LumoContext &rc) override;

private:
  friend class ScatterSampler;

  int subdivs;
  int scatterLevels;
  float lightMult;
  float thickness;
  float scatterCoeff;
  float scatterDirection;
  int environmentFog;
  float maxTransmittance = 0.5f;
  float logTransmittance = 0.0f;
};

// Prefers the renderer's sequence data and falls back on the context's own only without a
// renderer. The result may be null, and both callers test for it.
DMCSampler *samplerOf(const LumoContext &rc) {
  LUtils::LumoSequenceData *sd = rc.renderer ? rc.renderer->getSequenceData() : rc.sequenceData;
  return sd ? sd->dmcSampler : nullptr;
}

// One sample of the light scattered towards the viewer along a segment.
class ScatterSampler : public AdaptiveColorSampler {
public:
  // The fog is held by reference, so the sampler must not outlive it; shade keeps it on the stack
  // for a single call.
  ScatterSampler(const Vector &s, float l, const VolumeScatterFog &f) : segment(s), length(l), fog(f) {}

  void sample(Color &out, LumoContext &rc, LumoContext *child, float u, int) override {
    // Set before the early returns, so that each of them leaves a black sample.
    out = Color(0.0f);
    DMCSampler *dmc = child ? samplerOf(*child) : nullptr;
    if (!dmc) return;
    const float t = LumoMisc::scatterDistance(dmc->getNext(*child, 2), fog.logTransmittance);
    // Beyond the segment or the depth traced into: a black sample, still counted.
    if (!(t <= fog.thickness) || !(t <= length)) return;
    // Divides out the falloff of the clearest channel, so it weighs lightMult at bias 0 and the
    // denser ones less. With unit transmittances 0.8 and 0.5 and t = 2 the second weighs 0.25 /
    // 0.64 = 0.39 of that.
    const Color w = fog.transmittance(t) * (fog.lightMult / std::exp(fog.logTransmittance * t));
    const float phi = 6.2831855f * dmc->getNext(*child, 1);
    const Vector local = LumoMisc::scatterLobe(u, phi, fog.scatterDirection, fog.scatterCoeff);
    Vector e1, e2;
    LumoMisc::scatterFrame(rc.unitDirection, e1, e2);
    // The lobe is given around the z axis; this turns it so that z runs along the viewing ray.
    const Vector dir = e1 * local.x + e2 * local.y + rc.unitDirection * local.z;
    // segment is not normalised, so the step is a fraction of it: t = 4 on a length of 10 goes 0.4
    // of the way.
    const Vector point = rc.rayOrigin + segment * (t / length);
    // The samples share one child context. Without restoring the filter afterwards, their weights
    // would multiply up from sample to sample.
    const Color keptFilter = child->filter;
    child->rayOrigin = point;
    child->filter = child->filter * w;
    Color light;
    if (fog.environmentFog) {
      // Environment fog has no surface at the point, so a hit record is made up with the scatter
      // direction as its normal. finishHit has to place the child there before the lights are
      // evaluated.
      LUtils::IntersectionData record;
      record.point = point;
      record.normal = record.gnormal = dir;
      record.distance = t / length;
      child->finishHit(2, &record);
      LumoMisc::MyWhiteBRDF white;
      light = child->evalLight(static_cast<LUtils::BRDFSampler &>(white)) + child->evalDiffuse();
    } else {
      // Inside an object the light is whatever a ray in the scatter direction brings back.
      light = child->traceUnitDir(dir, 0.0, double(1e18f));
    }
    child->filter = keptFilter;
    out = w * light;
  }

private:
  Vector segment;
  float length;
  const VolumeScatterFog &fog;
};

void VolumeScatterFog::shade(LumoContext &rc) {
  const Vector segment = rc.hitPoint - rc.rayOrigin;
  const float length = segment.length();
  // Comes before all the early returns, so a segment that is not sampled still absorbs.
  attenuate(rc, length);
  // A zero length also has to stop here because sample divides by it.
  if (logTransmittance == 0.0f || !(length > 0.0f)) return;
  // With the default of 1 level, rays at level 0 scatter and deeper ones just absorb, which ends
  // the recursion through traced rays. Shadow rays need no more than the transmittance.
  if (rc.rayLevel >= scatterLevels || (rc.rayFlags & LumoContext::flagShadow)) return;
  DMCSampler *dmc = samplerOf(rc);
  if (!dmc) return;
  ScatterSampler sampler(segment, length, *this);
  const int count = rc.samplingMode == LumoContext::samplingPrepass ? 0 : subdivs * subdivs;
  const Color white(1.0f);
  const Vector back = -rc.unitDirection;
  LumoContext *child = rc.newSpawnContext(3, &white, LumoContext::childVolumeSample, &back);
  // Without a child context the absorption set above stands as the result.
  if (!child) return;
  child->rayClass = LumoContext::rayClassVolume;
  Color gathered(0.0f);
  dmc->sampleColor(gathered, &sampler, rc, child, count, kScatterSamplerId);
  // attenuate left the color black, so this sum is the gathered light alone.
  rc.resultColor() = rc.resultColor() + gathered;
  // Nothing returns between the spawn's null test and this line, so the child is released on each
  // path that got one.
  child->release();
}

struct VolumeFogDesc : LumoSDK::TypeDesc<VolumeFog> {
  VolumeFogDesc() : TypeDesc("VolumeFog", 2005072420, {LUtils::EXT_VOLUMETRIC, LUtils::EXT_LUMO_PLUGIN}) {}
};
struct VolumeScatterFogDesc : LumoSDK::TypeDesc<VolumeScatterFog> {
  VolumeScatterFogDesc()
      : TypeDesc("VolumeScatterFog", 2007010201, {LUtils::EXT_VOLUMETRIC, LUtils::EXT_LUMO_PLUGIN}) {}
};

} // namespace

// Built in this order, each at the head of the list: VolumeScatterFog enumerates first.
LUMO_PLUGIN_LIBRARY("VolumeFog", "Volumetric simple and scattering fog plugins for Lumo", VolumeFogDesc,
                    VolumeScatterFogDesc);
