// The Lambert model.
#include "plugins/brdf/base/diffuse_brdf.h"

#include <cmath>

#include "lumo/lumo_context.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"

namespace LUtils {

// Shades a Lambert surface both for direct light and for GI rays. setup caches the filter and
// flags of one shading point, and the other methods read them, so it has to run first. The direct
// and the GI side share one density, twice the cosine, which lets eval weigh its light samples
// against the GI rays. Light that is not reflected passes on scaled by the transparency.
void MyDiffuseBRDF::setup(const Color &color, const Color &transp, LumoContext &rc, int side) {
  transparency = transp;
  diffuseFilter = color * opacityOf(transp);
  gathering = isGatheringPoint(rc) ? 1 : 0;
  sideFlag = side;
  backHit = rc.backSide ? 1 : 0;
}

Color MyDiffuseBRDF::getDiffuseColor(Color &lightMult) {
  const Color c = diffuseFilter * lightMult;
  // Scaled only after c is formed, so this layer sees the full light and the layers below see the
  // remainder.
  lightMult *= transparency;
  return c;
}

Color MyDiffuseBRDF::eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                          float probLight, int flags) {
  Color result(0.0f);
  if (flags & brdfEvalDiffuse) {
    const float cosine = dotf(rc.normal, dir);
    float c = cosine > 0.0f ? 2.0f * cosine : 0.0f;
    // c is still twice the cosine here, the same density setupContext reports as the child's
    // probability; the halving to a plain cosine has to wait until after the weight.
    if (gathering) c *= powerHeuristic(probLight, c);
    result = diffuseFilter * lightColor * (c * 0.5f);
  }
  lightColor *= transparency;
  origLightColor *= transparency;
  return result;
}

void MyDiffuseBRDF::traceForward(LumoContext &rc, int storeDiffuse) {
  writeResultTransparency(rc, transparency);
  if (!storeDiffuse) {
    rc.resultColor() = Color(0.0f);
    return;
  }
  // The filter is in place only while evalDiffuse runs and is put back to white afterwards, so
  // later gathering is not tinted.
  rc.gatherColor = diffuseFilter;
  rc.resultColor() = diffuseFilter * rc.evalDiffuse();
  rc.gatherColor = Color(1.0f);
}

LumoContext *MyDiffuseBRDF::getNewContext(const LumoContext &rc, int &samplerId, int request) {
  if (request == 0 || rc.backSide) return nullptr;
  LumoContext *child = newBRDFChild(rc, 2, diffuseFilter, LumoContext::childDiffuseGI, rc.normal);
  if (!child) return nullptr;
  n = rc.normal;
  // setupContext builds its directions from this frame, so it depends on this call having
  // succeeded for the same point.
  arbitraryFrame(n, u, v);
  samplerId = giSamplerId;
  return child;
}

float MyDiffuseBRDF::setupContext(const LumoContext &rc, LumoContext &child, float s1, int) {
  const float s2 = getDMCParam(child, 1);
  // The square root makes directions cosine-weighted: s1 = 0.25 gives cosT 0.5, sinT about 0.866
  // and probability 1.
  const float cosT = std::sqrt(s1);
  const float sinT = std::sqrt(1.0f - s1);
  const float phi = brdfTwoPi * s2;
  const Vector dir = u * (std::cos(phi) * sinT) + v * (std::sin(phi) * sinT) + n * cosT;
  child.probability = 2.0f * cosT;
  // With a bumped or interpolated normal the direction can fall below the geometric surface; such
  // a sample returns weight 0 and its ray is left unset.
  if (dotf(dir, rc.gnormal) < 0.0f) return 0.0f;
  setChildRay(rc, child, dir);
  return 1.0f;
}

BRDFSampler *MyDiffuseBRDF::getBRDF(BSDFSide side) { return sideBRDF(this, side, sideFlag, backHit); }

} // namespace LUtils
