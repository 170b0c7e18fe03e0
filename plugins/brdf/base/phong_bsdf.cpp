// The Phong model and its lobe.
#include "plugins/brdf/base/phong_bsdf.h"

#include <cmath>

#include "lumo/lumo_context.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"

namespace LUtils {

// Reflects light through a cos-power lobe about the mirror direction that setup stores. eval
// weighs that lobe for direct light, while getNewContext opens a child ray and setupContext then
// aims it, so the two run in that order after setup. Direct light uses hilightParam and traced
// rays use reflectionParam, and a negative exponent stands for a perfect mirror in both.
Vector phongMirrorDir(const Vector &dir, const Vector &n, const Vector &gn) {
  const Vector r = mirrorDir(dir, n);
  // A bumped normal can send the mirror below the real surface.
  if (-dotf(dir, gn) * dotf(r, gn) < 0.0f) return mirrorDir(dir, gn);
  return r;
}

float phongLobeProb(const Vector &r, const Vector &dir, float e) {
  // For e = 1 and a cosine of 0.5 this gives 0.5 * 2 = 1; directions behind the lobe get 0, which
  // also keeps pow from a negative base.
  const float c = dotf(r, dir);
  return c > 0.0f ? std::pow(c, e) * (e + 1.0f) : 0.0f;
}

Vector phongSampleDirection(const Vector &r, float s1, float s2, float e, float &prob) {
  Vector u, v;
  arbitraryFrame(r, u, v);
  const Vector l = cosPowerLobe(s1, s2, e);
  prob = cosPowerProb(s1, e);
  return normalize(u * l.x + v * l.y + r * l.z);
}

void PhongBSDF::setup(LumoContext &rc, const GlossyInputs &in) {
  GlossyInputs phong = in;
  // The lobe is about the mirror direction: no anisotropy frame.
  phong.anisotropy = 0.0f;
  BlinnBSDF::setup(rc, phong);
  if (inactive) return;
  mirror = phongMirrorDir(rc.unitDirection, normal, gnormal);
}

Color PhongBSDF::eval(const LumoContext &, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
                      int flags) {
  Color result(0.0f);
  if (!inactive && hilightParam >= 0.0f && (flags & brdfEvalSpecular)) {
    const float p = phongLobeProb(mirror, dir, hilightParam);
    // p is 2 pi times the density per solid angle, hence the half, on the scale where a white
    // Lambert surface returns light times cosine.
    result = reflectionFilter * lightColor * (p * powerHeuristic(probLight, p) * 0.5f);
  }
  if (numSamples > 0) {
    lightColor *= transparency;
    origLightColor *= transparency;
  }
  return result;
}

LumoContext *PhongBSDF::getNewContext(const LumoContext &rc, int &id, int) {
  if (!traceReflections || inactive || numSamples == 0) return nullptr;
  LumoContext *child = newBRDFChild(rc, 2, reflectionFilter, LumoContext::childGlossyReflection, mirror);
  if (!child) return nullptr;
  n = mirror;
  arbitraryFrame(n, u, v);
  id = samplerId;
  return child;
}

float PhongBSDF::setupContext(const LumoContext &rc, LumoContext &child, float s1, int) {
  Vector r = mirror;
  if (reflectionParam < 0.0f) {
    child.probability = brdfDeltaProb;
  } else {
    float prob = 0.0f;
    r = phongSampleDirection(mirror, s1, getDMCParam(child, 1), reflectionParam, prob);
    child.probability = prob;
    // A bumped normal or a wide lobe can send the sample under the real surface; 0 is returned
    // before the child's ray is set.
    if (dotf(r, gnormal) < 0.0f) return 0.0f;
  }
  Vector parentDD[2];
  parentDirectionDifferentials(rc, parentDD);
  reflectDifferentials(r, rc.unitDirection, parentDD, child.directionDifferentials());
  setChildRay(rc, child, r);
  return 1.0f;
}

} // namespace LUtils
