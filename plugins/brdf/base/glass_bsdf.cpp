// The clear and frosted glass models.
#include "plugins/brdf/base/glass_bsdf.h"

#include <algorithm>
#include <cmath>

#include "lumo/lumo_context.h"
#include "lumo/shading/surface_properties.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/child_rays.h"
#include "plugins/brdf/base/refraction_routines.h"

namespace LUtils {

// Shades clear and frosted glass by filtering light and sending on one refracted child. setup
// caches the point's inputs; getNewContext then decides whether a child is worth tracing, finds
// the clear-glass direction and notes total reflection; setupContext aims the child. The frosted
// model reuses these steps and bends the direction with a lobe for each sample. The calls must
// come in that order, since direction, totalReflection and the frames are state passed between
// them.
void GlassBRDFBase::setup(LumoContext &rc, const GlassInputs &in) {
  transparency = in.transparency;
  refractionFilter = in.color * opacityOf(in.transparency);
  // A GI ray's refraction is a caustic: the surfaces' properties decide its
  // share, as for the reflective models.
  if (rc.rayFlags & LumoContext::flagGI) refractionFilter *= std::max(0.0f, causticFactorOf(rc));
  // The medium's own index wins over the parameter.
  ior = rc.currentVolume() ? rc.getRelativeIOR() : in.ior;
  cutoff = in.cutoff;
  affectAlpha = in.affectAlpha;
  traceRefractions = in.traceRefractions;
  // Set only for shadow rays when the glass affects shadows; it makes light multiplier,
  // transparency and opacity use the refraction filter, so shadows take the glass colour.
  shadowMode = in.affectShadows && (rc.rayFlags & LumoContext::flagShadow) ? 1 : 0;
  childProbability = in.affectShadows ? rc.probability : brdfDeltaProb;
  backHit = (rc.backSide ? 1 : 0) ^ (rc.flipped ? 1 : 0);
  // A traceDepth of 0 is a real setting, not a request for the render's depth; only negative
  // values fall back to that.
  materialDepth = in.traceDepth >= 0 ? in.traceDepth : renderParams(rc).options.mtl_maxDepth;
  totalReflection = false;
}

Color GlassBRDFBase::getDiffuseColor(Color &lightMult) {
  lightMult *= transparency;
  return Color(0.0f);
}

Color GlassBRDFBase::getLightMult(Color &lightMult) {
  lightMult *= shadowMode ? refractionFilter : transparency;
  return Color(0.0f);
}

Color GlassBRDFBase::eval(const LumoContext &, const Vector &, Color &lightColor, Color &origLightColor, float, int) {
  lightColor *= transparency;
  origLightColor *= transparency;
  return Color(0.0f);
}

Color GlassBRDFBase::getOpacity(const LumoContext &rc, int alpha) {
  // The order matters: shadow rays take the filter's opacity whatever the alpha settings say, and
  // the alpha passed in is handed back only when no earlier case applies.
  if (shadowMode) return opacityOf(refractionFilter);
  if (!affectAlpha || rc.giBounce || (rc.rayFlags & glassOwnAlphaMask)) return opacityOf(transparency);
  return Color(float(alpha));
}

// The core may have turned the normal towards the viewer; undoing this keeps the true outward
// side, from which refraction can tell entering from leaving.
Vector GlassBRDFBase::surfaceNormal(const LumoContext &rc) { return rc.flipped ? -rc.normal : rc.normal; }

bool GlassBRDFBase::wantsChild(const LumoContext &rc) const {
  const LumoParams &params = renderParams(rc);
  if (!traceRefractions) return false;
  if ((rc.rayFlags & LumoContext::flagGI) && !params.gi.refract_caustics) return false;
  if (!params.options.mtl_reflectionRefraction || rc.rayLevel >= refractionDepthLimit) return false;
  // The filter carried along the path counts too, so deep chains of dark glass end early: a
  // product of (0.02, 0, 0) averages about 0.007 and fails a cutoff of 0.01.
  const Color weighted = refractionFilter * rc.filter;
  return cutoff < (weighted.r + weighted.g + weighted.b) / 3.0f;
}

LumoContext *GlassBRDFBase::getNewContext(const LumoContext &rc, int &, int) {
  if (!wantsChild(rc)) return nullptr;
  // Cleared first because the straight-on branch below does not set it, and an old value would
  // switch off the frosted lobe.
  totalReflection = false;
  const Vector &d = rc.unitDirection;
  const Vector nrm = surfaceNormal(rc);
  // Past the material depth the ray goes straight on, so that what lies
  // behind is still seen until the depth limit.
  if (rc.rayLevel < materialDepth) {
    // refractDir writes the direction to trace and returns whether the ray was totally reflected.
    totalReflection = refractDir(d, nrm, ior, direction);
  } else {
    direction = d;
  }
  LumoContext *child = const_cast<LumoContext &>(rc).newChildContext(getChildDimensions(), refractionFilter,
                                                                     LumoContext::childRefraction, direction);
  if (!child) return nullptr;
  child->probability = childProbability;
  return child;
}

void GlassBRDFBase::setRefractedRay(const LumoContext &rc, LumoContext &child, const Vector &dir) {
  Vector *dd = child.directionDifferentials();
  dd[0] = dd[1] = Vector(0.0f, 0.0f, 0.0f);
  setChildRay(rc, child, dir);
}

float GlassBRDFBase::setupContext(const LumoContext &rc, LumoContext &child, float, int) {
  setRefractedRay(rc, child, direction);
  return 1.0f;
}

void GlossyGlassBRDF::setup(LumoContext &rc, const GlassInputs &in) {
  GlassBRDFBase::setup(rc, in);
  // The count grows with the square of subdivs: 8 gives 64 samples.
  numSamples = in.subdivs * in.subdivs;
  exponent = glossinessToExponent(in.glossiness);
}

int GlossyGlassBRDF::getNumSamples(const LumoContext &rc, int) {
  // Total reflection and a negative exponent leave the ray unperturbed, so several samples would
  // all repeat the same direction.
  if (totalReflection || exponent < 0.0f || (rc.rayFlags & LumoContext::flagNoSampling) ||
      rc.samplingMode == LumoContext::samplingPrepass)
    return 0;
  return numSamples;
}

LumoContext *GlossyGlassBRDF::getNewContext(const LumoContext &rc, int &samplerId, int request) {
  // The base call comes first because it settles direction and totalReflection, and a null child
  // makes the frames needless.
  LumoContext *child = GlassBRDFBase::getNewContext(rc, samplerId, request);
  if (!child) return nullptr;
  n = surfaceNormal(rc);
  arbitraryFrame(n, u, v);
  // This second frame, about the incoming ray, serves glass whose index is close to 1.
  w = rc.unitDirection;
  arbitraryFrame(w, p, q);
  return child;
}

float GlossyGlassBRDF::setupContext(const LumoContext &rc, LumoContext &child, float s1, int) {
  Vector dir = direction;
  if (exponent >= 0.0f && !totalReflection) {
    // The lobe uses s1 and the child's dimension 1, which is why this model asks for two
    // dimensions.
    const Vector l = cosPowerLobe(s1, getDMCParam(child, 1), exponent);
    // With an index near 1, tilting the normal hardly bends the ray, so the blur would vanish; the
    // final branch spreads the incoming direction itself instead.
    if (std::fabs(ior - 1.0f) > 0.001f) {
      if (rc.rayLevel < materialDepth) {
        const Vector m = normalize(u * l.x + v * l.y + n * l.z);
        // A perturbed normal that reflects the ray loses the sample.
        if (refractDir(rc.unitDirection, m, ior, dir)) return 0.0f;
      } else {
        // Past the material depth the lobe is dropped and the ray goes straight on, matching the
        // clear direction chosen in getNewContext.
        dir = rc.unitDirection;
      }
    } else {
      dir = normalize(p * l.x + q * l.y + w * l.z);
    }
  }
  setRefractedRay(rc, child, dir);
  return 1.0f;
}

} // namespace LUtils
