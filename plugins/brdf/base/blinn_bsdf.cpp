// The Blinn and Ward models.
#include "plugins/brdf/base/blinn_bsdf.h"

#include <cmath>

#include "lumo/lumo_context.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"
#include "plugins/brdf/base/reflective_params.h"
#include "utils/params/texture_interfaces.h"

namespace LUtils {

// Evaluates the textured parameters once per shading point, so setup works on plain values. With
// maps off, null textures are passed and the untextured values remain; with glossy effects off,
// both glossinesses become 1, which WardBSDF::getModelParam turns into a mirror.
GlossyInputs glossyInputsOf(LumoContext &rc, const ReflectiveParamValues &r, const GlossyParamValues &g, int flags,
                            bool maps, bool glossyEffects) {
  GlossyInputs in;
  if (glossyEffects) {
    in.reflectionGlossiness = floatBlend(rc, maps ? g.reflectionGlossinessTex : nullptr, g.reflectionGlossiness,
                                         g.reflectionGlossinessTexMult, 1.0f);
    in.hilightGlossiness =
        floatBlend(rc, maps ? g.hilightGlossinessTex : nullptr, g.hilightGlossiness, g.hilightGlossinessTexMult, 1.0f);
  } else {
    in.reflectionGlossiness = in.hilightGlossiness = 1.0f;
  }
  in.color = colorBlend(rc, maps ? r.colorTex : nullptr, r.color, r.colorTexMult, 1.0f);
  in.transparency = colorBlend(rc, maps ? r.transparencyTex : nullptr, r.transparency, r.transparencyTexMult, 1.0f);
  in.subdivs = g.subdivs;
  in.cutoff = r.cutoff;
  in.backSide = r.backSide;
  in.sideFlag = sideFlagOf(flags);
  in.traceReflections = r.traceReflections;
  in.samplerId = g.samplerId;
  return in;
}

// Prepares a pooled object for one hit. A negative model parameter is the marker for a perfect
// mirror: getNumSamples then returns 0, setupContext reflects exactly and eval adds no highlight.
void BlinnBSDF::setup(LumoContext &rc, const GlossyInputs &in) {
  backHit = rc.backSide ? 1 : 0;
  sideFlag = in.sideFlag;
  traceReflections = in.traceReflections;
  samplerId = in.samplerId;
  uvwgen = in.uvwgen;
  inactive = reflectiveSetup(rc, in.color, in.transparency, in.cutoff, in.backSide, in.traceReflections,
                             reflectionFilter, transparency)
                 ? 0
                 : 1;
  if (inactive) {
    // Nothing of a previous use of the pooled object may leak into lower layers.
    hilightParam = reflectionParam = -1.0f;
    numSamples = 0;
    anisotropy = rotation = 0.0f;
    return;
  }
  hilightParam = getModelParam(in.hilightGlossiness);
  reflectionParam = getModelParam(in.reflectionGlossiness);
  // Subdivisions count per dimension, so 8 means 64 samples. The other methods also read a count
  // above 0 as the sign that this layer dims what lies below it.
  numSamples = in.subdivs * in.subdivs;
  anisotropy = in.anisotropy;
  rotation = in.rotation;
  anisotropyDirection = in.anisotropyDirection;
  normal = backHit ? -rc.normal : rc.normal;
  gnormal = backHit ? -rc.gnormal : rc.gnormal;
  // Closer to 1 than this, the factors 1 / (1 - a) and 1 / (1 + a) in buildFrame would blow up.
  // Such a surface becomes a mirror, and zeroing the anisotropy sends buildFrame down its
  // isotropic branch.
  if (std::fabs(anisotropy) > 0.999999f) {
    hilightParam = reflectionParam = -1.0f;
    anisotropy = 0.0f;
  }
  // A positive dot product means the shading normal faces away from the viewer; the frame then
  // stands on the geometric normal, unless the inputs insist on the shading normal.
  buildFrame(rc, !in.frameOnShadingNormal && dotf(rc.unitDirection, normal) > 0.0f ? gnormal : normal);
}

// Builds the half-vector frame and its inverse: sampleDirection goes from lobe to world through u,
// v and n, and getDirectionProb comes back through inverseFrame. Changing one without the other
// would make the two densities disagree.
void BlinnBSDF::buildFrame(const LumoContext &rc, const Vector &frameNormal) {
  n = frameNormal;
  const float a = anisotropy;
  if (std::fabs(a) < 1e-6f) {
    arbitraryFrame(n, u, v);
    // About a unit normal the frame is orthonormal: its inverse is its
    // transpose (to float rounding).
    if (std::fabs(dotf(n, n) - 1.0f) < 1e-5f) {
      inverseFrame = Matrix(u, v, n).transposed();
      return;
    }
  } else {
    bool fromUVW = false;
    if (uvwgen) {
      bool valid = false;
      const Transform t = uvwgen->getUVWTransform(rc, valid);
      if (valid) {
        Matrix inv;
        t.m.invert(inv);
        u = inv.f[0];
        v = inv.f[1];
        fromUVW = true;
      }
    }
    if (!fromUVW) {
      // If the direction is parallel to the normal, both products vanish. The length tests below
      // then avoid dividing by zero, and the cross-product test replaces the collapsed pair with
      // an arbitrary frame.
      u = crossf(n, anisotropyDirection);
      v = crossf(u, n);
    }
    u -= n * dotf(u, n);
    v -= n * dotf(v, n);
    if (u.length() > 1e-12f) u = normalize(u);
    if (v.length() > 1e-12f) v = normalize(v);
    if (std::fabs(rotation) > 1e-6f) {
      const float c = std::cos(rotation), s = std::sin(rotation);
      const Vector ru = u * c - v * s, rv = u * s + v * c;
      u = ru;
      v = rv;
    }
    if (crossf(u, v).lengthSqr() < 1e-6f) arbitraryFrame(n, u, v);
    // Stretches one axis and shrinks the other by the same factor: 0.5 gives u times 2 and v times
    // 0.5, while -0.5 gives the reverse. This must follow the normalisation, which would cancel
    // it.
    if (a > 0.0f) {
      u *= 1.0f / (1.0f - a);
      v *= 1.0f - a;
    } else {
      u *= 1.0f + a;
      v *= 1.0f / (1.0f + a);
    }
  }
  Matrix(u, v, n).invert(inverseFrame);
}

Color BlinnBSDF::getDiffuseColor(Color &lightMult) {
  if (numSamples > 0) lightMult *= transparency;
  return Color(0.0f);
}

// The reflected share is taken from the incoming multiplier before that is dimmed for the layers
// below; swapping the two steps would filter this layer by its own transparency.
Color BlinnBSDF::getLightMult(Color &lightMult) {
  const Color c = reflectionFilter * lightMult;
  if (numSamples > 0) lightMult *= transparency;
  return c;
}

Color BlinnBSDF::eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                      float probLight, int flags) {
  Color result(0.0f);
  if (!inactive && hilightParam >= 0.0f && (flags & brdfEvalSpecular)) {
    // The lobe density serves both as the highlight's value and as its weight against the light's
    // own sampling probability. It is 2 pi times the density per solid angle, so the factor 0.5
    // leaves pi times it.
    const float p = getDirectionProb(dir, rc.unitDirection);
    const float w = powerHeuristic(probLight, p);
    result = reflectionFilter * lightColor * (p * w * 0.5f);
  }
  if (numSamples > 0) {
    lightColor *= transparency;
    origLightColor *= transparency;
  }
  return result;
}

// A mirror asks for no samples because setupContext ignores s1 there, so each ray would take the
// same direction.
int BlinnBSDF::getNumSamples(const LumoContext &rc, int) {
  if (reflectionParam < 0.0f || (rc.rayFlags & LumoContext::flagNoSampling) ||
      rc.samplingMode == LumoContext::samplingPrepass)
    return 0;
  return numSamples;
}

LumoContext *BlinnBSDF::getNewContext(const LumoContext &rc, int &id, int) {
  if (!traceReflections || inactive || numSamples == 0) return nullptr;
  LumoContext *child = newBRDFChild(rc, 2, reflectionFilter, LumoContext::childGlossyReflection, normal);
  if (child) id = samplerId;
  return child;
}

float BlinnBSDF::setupContext(const LumoContext &rc, LumoContext &child, float s1, int) {
  const Vector &in = rc.unitDirection;
  Vector r;
  if (reflectionParam < 0.0f) {
    r = mirrorDir(in, rc.normal);
    // The product is negative when the mirrored ray ends up on the other side of the true surface,
    // as a strongly bent shading normal can cause. Reflecting about the geometric normal brings it
    // back.
    if (-dotf(in, rc.gnormal) * dotf(r, rc.gnormal) < 0.0f) r = mirrorDir(in, rc.gnormal);
    child.probability = brdfDeltaProb;
  } else {
    const float s2 = getDMCParam(child, 1);
    float prob = 0.0f;
    r = sampleDirection(s1, s2, in, prob);
    child.probability = prob;
    // A sampled direction below the true surface is dropped by returning 0, before the child's ray
    // is set up.
    if (dotf(r, gnormal) < 0.0f) return 0.0f;
  }
  Vector parentDD[2];
  parentDirectionDifferentials(rc, parentDD);
  reflectDifferentials(r, in, parentDD, child.directionDifferentials());
  setChildRay(rc, child, r);
  return 1.0f;
}

Vector BlinnBSDF::sampleDirection(float s1, float s2, const Vector &viewDir, float &prob) {
  const float e = reflectionParam < 0.0f ? 0.0f : reflectionParam;
  const Vector l = cosPowerLobe(s1, s2, e);
  const Vector h = normalize(u * l.x + v * l.y + n * l.z);
  // viewDir points towards the surface, so -2 times its product with h is the step along h that
  // mirrors it. The density divides by the same quantity to pass from half vectors to directions.
  const float t = -2.0f * dotf(viewDir, h);
  const float at = std::fabs(t);
  prob = at > 1e-12f ? cosPowerProb(s1, e) * 0.5f / at : 0.0f;
  return viewDir + h * t;
}

float BlinnBSDF::getDirectionProb(const Vector &dir, const Vector &viewDir) {
  const float e = hilightParam;
  if (e < 0.0f) return 0.0f;
  // With viewDir pointing inwards, this difference is the unnormalised half vector. For a head-on
  // view reflected straight back, c is 1 and a is 2, so an exponent of 100 gives 101 * 0.5 / 2 =
  // 25.25.
  const Vector h = dir - viewDir;
  const Vector local = inverseFrame * h;
  const float len = local.length();
  float c = len > 1e-12f ? local.z / len : local.z;
  if (c > 1.0f) c = 1.0f;
  if (c < 1e-6f) return 0.0f;
  const float a = -2.0f * dotf(viewDir, normalize(h));
  if (a < 1e-6f) return 0.0f;
  return std::pow(c, e) * (e + 1.0f) * 0.5f / a;
}

float BlinnBSDF::getModelParam(float glossiness) { return glossinessToExponent(glossiness); }

BRDFSampler *BlinnBSDF::getBRDF(BSDFSide side) { return sideBRDF(this, side, sideFlag, backHit); }

Vector WardBSDF::sampleDirection(float s1, float s2, const Vector &viewDir, float &prob) {
  const float alpha = reflectionParam;
  float k = -std::log(1.0f - s1);
  if (!(k > 0.0f)) k = 0.0f;
  // Inverts the Ward distribution: the squared tangent of the half angle equals alpha * k, so
  // exp(-tan2 / alpha) is simply 1 - s1, the numerator used for prob below. With s1 0.5 and alpha
  // 0.25, k is 0.693 and cosT about 0.923.
  const float cosT = alpha > 0.0f ? std::sqrt(1.0f / (alpha * k + 1.0f)) : 1.0f;
  const float sin2 = 1.0f - cosT * cosT;
  const float sinT = sin2 > 0.0f ? std::sqrt(sin2) : 0.0f;
  const float phi = brdfTwoPi * s2;
  Vector h = u * (sinT * std::cos(phi)) + v * (sinT * std::sin(phi)) + n * cosT;
  const float hl = h.length();
  if (hl >= 1e-6f) h = h / hl;
  const Vector r = mirrorDir(viewDir, h);
  const float f = -dotf(viewDir, n) * dotf(r, n);
  prob = (f < 1e-6f || !(alpha > 0.0f)) ? brdfDeltaProb : (1.0f - s1) / (2.0f * alpha * std::sqrt(f));
  return r;
}

float WardBSDF::getDirectionProb(const Vector &dir, const Vector &viewDir) {
  const float alpha = hilightParam;
  if (!(alpha > 0.0f)) return 0.0f;
  const float a = dotf(n, dir), b = -dotf(n, viewDir);
  // Grazing directions and those below the surface return 0 before the square root of a * b is
  // used as a divisor.
  if (a < 0.001f || b < 0.001f) return 0.0f;
  Vector local = inverseFrame * (dir - viewDir);
  const float len = local.length();
  if (len >= 1e-6f) local = local / len;
  const float z = local.z;
  if (z < 0.001f) return 0.0f;
  // Without a trailing 0.5: the same as sampleDirection reports for a
  // sampled direction, so that light samples and reflection rays weigh
  // alike under the power heuristic.
  return std::exp(-(1.0f / (z * z) - 1.0f) / alpha) / (2.0f * alpha * std::sqrt(a * b));
}

float WardBSDF::getModelParam(float glossiness) {
  // A roughness of 0 would divide by zero: it reflects as a mirror.
  if (glossiness >= 1.0f) return -1.0f;
  return glossinessToRoughness(glossiness);
}

} // namespace LUtils
