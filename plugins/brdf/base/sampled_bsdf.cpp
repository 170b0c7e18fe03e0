// The measured BRDF's sampler.
#include "plugins/brdf/base/sampled_bsdf.h"

#include <algorithm>
#include <cmath>

#include "lumo/lumo_context.h"
#include "lumo/shading/shade_instance.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"
#include "plugins/brdf/base/reflective_model.h"

namespace LUtils {

namespace {

// Reflects light at a point through a tabulated BRDF whose values are looked up in a local frame.
// setup decides whether the model takes part, then fixes the normals, the frame and the mirror
// direction, so it has to run before the rest. Direct light goes through eval, which weights it
// against the reflection rays. Those rays take their number from getNumSamples, share the child of
// getNewContext and get a direction and weight from setupContext.
constexpr float kSampledTwoPiF = 6.2831855f;
constexpr float kMinFrame = 1e-6f;
constexpr float kMinProbability = 1e-6f;

Color clampUnitColor(const Color &c) {
  return Color(std::min(1.0f, std::max(0.0f, c.r)), std::min(1.0f, std::max(0.0f, c.g)),
               std::min(1.0f, std::max(0.0f, c.b)));
}

} // namespace

void SampledBSDF::setup(LumoContext &rc, const Inputs &in) {
  table = in.table;
  importanceOn = in.importanceOn;
  backHit = rc.backSide ? 1 : 0;
  sideFlag = sideFlagOf(in.flags);
  // Without a table the colour turns black, so the filter's mean of 0 falls under any non-negative
  // cutoff and the model goes inactive.
  const float norm = table ? table->normalisation : 0.0f;
  Color kept;
  inactive = reflectiveSetup(rc, in.color * norm, in.transparency, in.cutoff, in.backSide, 1, filter, kept) ? 0 : 1;
  transparency = in.transparency;
  if (inactive) {
    // Nothing to reflect: the layers below get all of the light.
    numSamples = 0;
    return;
  }
  // The default of 8 gives 64 rays.
  numSamples = in.subdivs * in.subdivs;
  shadingNormal = backHit ? -rc.normal : rc.normal;
  geomNormal = backHit ? -rc.gnormal : rc.gnormal;
  initFrame(rc);
  const Vector d = rc.unitDirection;
  // The qualification is needed because the member of the same name hides the function.
  mirrorDir = LUtils::mirrorDir(d, shadingNormal);
  // With a tilted shading normal the mirror ray can end up on the other side of the real surface
  // from the viewer; mirroring about the geometric normal brings it back to the viewer's side.
  if (dotf(-d, geomNormal) * dotf(mirrorDir, geomNormal) < 0.0f) mirrorDir = LUtils::mirrorDir(d, geomNormal);
}

void SampledBSDF::initFrame(const LumoContext &rc) {
  const Vector &n = shadingNormal;
  Vector r(0.0f, 0.0f, 1.0f);
  auto *inst = static_cast<PluginBase *>(rc.shadeInstance);
  auto *osi = inst ? static_cast<LumoSDK::ObjectShadeInstance *>(inst->newInterface(EXT_OBJECT_SHADE_INSTANCE))
                   : nullptr;
  // The object's z axis steers the tangent, so the frame turns with the object. The world z axis
  // stands in when the instance lacks the interface.
  if (osi) osi->objectToWorldVector(r, rc, Vector(0.0f, 0.0f, 1.0f));
  const Vector u = crossf(n, r);
  // A normal along the axis, such as (0, 0, 1) for both, gives a zero cross product that cannot be
  // normalised.
  if (dotf(u, u) >= kMinFrame) {
    tangent = normalize(u);
    bitangent = crossf(tangent, n);
    if (std::sqrt(dotf(bitangent, bitangent)) >= kMinFrame) bitangent = normalize(bitangent);
  } else {
    arbitraryFrame(n, tangent, bitangent);
  }
  normal = n;
}

Vector SampledBSDF::toLocal(const Vector &d) const {
  // The frame is orthonormal, so its inverse is its transpose.
  return Vector(dotf(tangent, d), dotf(bitangent, d), dotf(normal, d));
}

Color SampledBSDF::valueAt(const Vector &v, const Vector &l) const {
  // The negated comparisons also turn away NaN components.
  if (!table || !table->built() || !(v.z > 0.0f) || !(l.z > 0.0f)) return Color(0.0f);
  const Color f = table->lobeOf()->value(v, l);
  return Color(std::max(0.0f, f.r), std::max(0.0f, f.g), std::max(0.0f, f.b));
}

Color SampledBSDF::getDiffuseColor(Color &lightMult) {
  // A sample count of 0 leaves the light whole for the layers below, whether the model is inactive
  // or subdivs is 0.
  if (numSamples > 0) lightMult *= transparency;
  return Color(0.0f);
}

Color SampledBSDF::getLightMult(Color &lightMult) {
  const Color f = filter;
  if (numSamples > 0) lightMult *= transparency;
  return f;
}

Color SampledBSDF::eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                        float probLight, int flags) {
  Color result(0.0f);
  if (!inactive && (flags & brdfEvalSpecular)) {
    const Vector v = -normalize(toLocal(rc.unitDirection));
    const Vector l = normalize(toLocal(dir));
    const Color f = valueAt(v, l);
    const float p = (f.r + f.g + f.b) / 3.0f;
    // Power heuristic with the mean reflectance standing in for the lobe's probability: p = 1 and
    // probLight = 3 give 9 / 10.
    const float w = probLight * probLight / (p * p + probLight * probLight);
    result = f * filter * lightColor * (w * 0.5f);
  }
  if (numSamples > 0) {
    lightColor *= transparency;
    origLightColor *= transparency;
  }
  return result;
}

int SampledBSDF::getNumSamples(const LumoContext &rc, int) {
  if (rc.samplingMode == LumoContext::samplingPrepass || (rc.rayFlags & LumoContext::flagNoSampling)) return 0;
  return numSamples;
}

LumoContext *SampledBSDF::getNewContext(const LumoContext &rc, int &, int) {
  if (inactive || numSamples == 0) return nullptr;
  return newBRDFChild(rc, 3, filter, LumoContext::childGlossyReflection, mirrorDir);
}

float SampledBSDF::setupContext(const LumoContext &rc, LumoContext &child, float s1, int) {
  const Vector v = normalize(toLocal(-rc.unitDirection));
  Vector d;
  float p = 1.0f, inverse = 1.0f;
  if (importanceOn && table) {
    const float s0 = getDMCParam(child, 2);
    const float s2 = getDMCParam(child, 1);
    d = table->sample(v, s0, s1, s2, p);
    // A vanishing probability drops the sample instead of dividing by almost zero.
    inverse = p < kMinProbability ? 0.0f : 1.0f / p;
  } else {
    const float s2 = getDMCParam(child, 1);
    // s1 serves as the cosine, which spreads directions evenly over the hemisphere: 0.6 gives a
    // sine of 0.8. That density is 1 on the 2*pi scale, so p stays 1.
    const float s = std::sqrt(std::max(0.0f, 1.0f - s1 * s1));
    d = Vector(std::cos(kSampledTwoPiF * s2) * s, std::sin(kSampledTwoPiF * s2) * s, s1);
  }
  child.probability = p;
  const Vector world = tangent * d.x + bitangent * d.y + normal * d.z;
  Color weight = valueAt(v, d) * filter * inverse;
  if (importanceOn) weight = clampUnitColor(weight);
  child.weight = weight;
  child.filter = rc.filter * weight;
  // Directions under the real surface are refused before a ray is set.
  if (dotf(world, geomNormal) < 0.0f) return 0.0f;
  Vector parentDD[2];
  parentDirectionDifferentials(rc, parentDD);
  reflectDifferentials(world, rc.unitDirection, parentDD, child.directionDifferentials());
  setChildRay(rc, child, world);
  return 1.0f;
}

BRDFSampler *SampledBSDF::getBRDF(BSDFSide side) { return sideBRDF(this, side, sideFlag, backHit); }

} // namespace LUtils
