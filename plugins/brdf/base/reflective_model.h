// What the reflective models (Blinn, Ward, Phong, reflection) share: the
// three lobe operations they add after the BRDFSampler operations, and the
// common set-up that decides whether a model takes part at a point.
#pragma once

#include "lumo/shading/brdf_sampler.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoContext;

// A BRDFSampler with a sampled lobe. Directions are unit world vectors,
// viewDir pointing from the viewer towards the point; probabilities on the
// 2*pi scale.
class ReflectiveBRDFSampler : public BRDFSampler {
public:
  // A direction from two uniform numbers and its probability.
  virtual Vector sampleDirection(float s1, float s2, const Vector &viewDir, float &prob) = 0;
  // The probability of dir under the hilight lobe.
  virtual float getDirectionProb(const Vector &dir, const Vector &viewDir) = 0;
  // The lobe parameter of a glossiness: an exponent or a roughness, -1 for a mirror.
  virtual float getModelParam(float glossiness) = 0;

protected:
  ~ReflectiveBRDFSampler() = default;
};

// The common set-up. filter = color * max(0, 1 - transparency); kept =
// transparency, or white when traceReflections is off. False (and a black
// filter) when the model is inactive: a GI ray without reflective caustics
// or with a caustic share of 0 (the surfaces' properties; a GI ray's filter
// is scaled by that share), the depth at the render's material depth, reflections switched off, a
// back-side hit without backSide, or a mean of filter * the context's filter
// at most the cutoff.
bool reflectiveSetup(const LumoContext &rc, const Color &color, const Color &transparency, float cutoff, int backSide,
                     int traceReflections, Color &filter, Color &kept);

} // namespace LUtils
