// The reflection layer's model.
#include "plugins/brdf/base/reflection_bsdf.h"

#include <cmath>

#include "lumo/lumo_context.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"

namespace LUtils {

// Runs one reflection layer over three lobes, with shaderType picking the formulas at each step.
// setup must come first: it settles the exponents, the normals and whether the layer is inactive.
// After that, eval answers direct light, and getNewContext followed by setupContext produces the
// traced rays. Phong works from the mirror direction stored by setup, while Blinn and Ward rebuild
// their frame from the context before each use of the lobe.
void ReflectionBRDF::setup(LumoContext &rc, const GlossyInputs &in, int type) {
  backHit = rc.backSide ? 1 : 0;
  sideFlag = in.sideFlag;
  traceReflections = in.traceReflections;
  samplerId = in.samplerId;
  uvwgen = in.uvwgen;
  anisotropy = in.anisotropy;
  rotation = in.rotation;
  // Has to be stored before the exponents are computed, because getModelParam chooses its formula
  // by it.
  shaderType = type;
  numSamples = in.subdivs * in.subdivs;
  inactive = reflectiveSetup(rc, in.color, in.transparency, in.cutoff, in.backSide, in.traceReflections,
                             reflectionFilter, transparency)
                 ? 0
                 : 1;
  if (inactive) {
    // The normals and the mirror keep their previous values on this path, so eval and
    // getNewContext test inactive before using them.
    hilightParam = reflectionParam = -1.0f;
    return;
  }
  if (shaderType == shaderPhong) {
    hilightParam = glossinessToExponent(in.hilightGlossiness);
    reflectionParam = glossinessToExponent(in.reflectionGlossiness);
  } else {
    hilightParam = getModelParam(in.hilightGlossiness);
    reflectionParam = getModelParam(in.reflectionGlossiness);
    // Anisotropy this close to 1 or -1 is replaced by a perfect mirror without anisotropy.
    if (std::fabs(anisotropy) > 0.999999f) {
      hilightParam = reflectionParam = -1.0f;
      anisotropy = 0.0f;
    }
  }
  normal = backHit ? -rc.normal : rc.normal;
  gnormal = backHit ? -rc.gnormal : rc.gnormal;
  mirror = phongMirrorDir(rc.unitDirection, normal, gnormal);
}

void ReflectionBRDF::rebuildFrame(const LumoContext &rc) {
  normal = backHit ? -rc.normal : rc.normal;
  gnormal = backHit ? -rc.gnormal : rc.gnormal;
  // When the ray runs along the shading normal instead of against it, the frame is built about the
  // geometric normal.
  buildFrame(rc, dotf(rc.unitDirection, normal) > 0.0f ? gnormal : normal);
}

Color ReflectionBRDF::eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                           float probLight, int flags) {
  Color result(0.0f);
  if (!inactive && hilightParam >= 0.0f && (flags & brdfEvalSpecular)) {
    float p;
    if (shaderType == shaderPhong) {
      p = phongLobeProb(mirror, dir, hilightParam);
    } else {
      rebuildFrame(rc);
      p = getDirectionProb(dir, rc.unitDirection);
    }
    result = reflectionFilter * lightColor * (p * powerHeuristic(probLight, p) * 0.5f);
  }
  // Stands outside the lobe test so that the light is reduced for the layers below even when this
  // layer is inactive or no specular part was asked for.
  if (numSamples > 0) {
    lightColor *= transparency;
    origLightColor *= transparency;
  }
  return result;
}

LumoContext *ReflectionBRDF::getNewContext(const LumoContext &rc, int &id, int) {
  if (!traceReflections || inactive || numSamples == 0) return nullptr;
  LumoContext *child = newBRDFChild(rc, 2, reflectionFilter, LumoContext::childGlossyReflection,
                                    shaderType == shaderPhong ? mirror : normal);
  if (child) id = samplerId;
  return child;
}

float ReflectionBRDF::setupContext(const LumoContext &rc, LumoContext &child, float s1, int) {
  Vector r = mirror;
  // A mirror has a single direction, so the stored one is used with the delta probability and no
  // random numbers.
  if (reflectionParam < 0.0f) {
    child.probability = brdfDeltaProb;
  } else {
    float prob = 0.0f;
    const float s2 = getDMCParam(child, 1);
    if (shaderType == shaderPhong) {
      r = phongSampleDirection(mirror, s1, s2, reflectionParam, prob);
    } else {
      rebuildFrame(rc);
      r = sampleDirection(s1, s2, rc.unitDirection, prob);
    }
    child.probability = prob;
    if (dotf(r, gnormal) < 0.0f) return 0.0f;
  }
  Vector parentDD[2];
  parentDirectionDifferentials(rc, parentDD);
  reflectDifferentials(r, rc.unitDirection, parentDD, child.directionDifferentials());
  setChildRay(rc, child, r);
  return 1.0f;
}

Vector ReflectionBRDF::sampleDirection(float s1, float s2, const Vector &viewDir, float &prob) {
  // The qualified call avoids virtual dispatch, which would come straight back to this override
  // and recurse without end.
  if (shaderType == shaderWard) return WardBSDF::sampleDirection(s1, s2, viewDir, prob);
  return BlinnBSDF::sampleDirection(s1, s2, viewDir, prob);
}

float ReflectionBRDF::getDirectionProb(const Vector &dir, const Vector &viewDir) {
  if (shaderType == shaderWard) return WardBSDF::getDirectionProb(dir, viewDir);
  return BlinnBSDF::getDirectionProb(dir, viewDir);
}

float ReflectionBRDF::getModelParam(float glossiness) {
  if (shaderType == shaderWard) return WardBSDF::getModelParam(glossiness);
  return BlinnBSDF::getModelParam(glossiness);
}

} // namespace LUtils
