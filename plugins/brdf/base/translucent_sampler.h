// TranslucentParams and TranslucentSampler: single scattering inside the
// medium behind a surface, sampled per shading point under the renderer's
// adaptive sampler. Shared by the subsurface BRDF and the refraction layer's
// translucency mode.
#pragma once

#include "lumo/shading/dmc_sampler.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoContext;
class LumoVolume;

// The record at the head of the translucent models' data.
struct TranslucentParams {
  // The exponent is not -1.
  int glossy = 0;
  // Glossiness mapping, -1 above 0.9999.
  float exponent = -1.0f;
  // Entry directions below it come from the cos-power lobe; set to the
  // exponent by both set-ups.
  float lobeSplit = -1.0f;
  // The longest distance traced through the object.
  float thickness = 1e18f;
  // The medium the shading context is in; null: none.
  LumoVolume *volume = nullptr;
  float volumeWeight = 1.0f;
  // Exponent of the phase lobe.
  float scatterCoeff = 0.0f;
  // Probability of scattering backwards.
  float scatterDirection = 1.0f;
};

// The glossiness record of a point of a translucent model.
TranslucentParams translucentParams(const LumoContext &rc, float glossiness, float thickness, float scatterCoeff,
                                    float scatterDirection);

// A normal of the context as the surface has it, not turned towards the
// viewer by the core on back-side hits.
Vector surfaceSideOf(const LumoContext &rc, const Vector &v);

// One shading point's samples. Lives on the stack of the translucent
// traceForward, on the render thread of the context.
class TranslucentSampler : public AdaptiveColorSampler {
public:
  // Frames from the context; a back-side hit also turns the context's
  // diffuse normal over.
  TranslucentSampler(LumoContext &rc, const TranslucentParams &params, const Color &filter);

  void sample(Color &out, LumoContext &rc, LumoContext *child, float s, int) override;
  void multResult(float k) override { accumulated *= k; }

  // Where the trace through the object last came out: the object hit and its
  // geometric normal (world space), kept for the later samples; a null
  // object until a trace through the object hits something.
  struct ExitRecord {
    const void *object = nullptr;
    Vector normal{0.0f, 0.0f, 0.0f};
  };
  const ExitRecord &exitRecord() const { return exitHit; }

  Color accumulated{0.0f};

private:
  float value(const LumoContext &child, int dim) const;

  Color filter;
  // B: about the diffuse normal used; A: about -N.
  Vector bu, bv, bw, au, av, aw;
  Vector testNormal, diffuseNormal, entry;
  const TranslucentParams &params;
  int firstPass = 1;
  float exitDistance = 0.0f;
  Color exitColor{0.0f};
  ExitRecord exitHit;
  float sigma = 1.0f, logSigma = 0.0f;
  int backHit = 0;
  DMCSampler *dmc = nullptr;
};

// The sampler identifier of the translucency runs.
constexpr uint32_t translucentSamplerId = 13075266;

// The whole shading of a translucent point: a child (5 dimensions, the
// colour, translucency flags, -N), subdivs^2 samples (none for contexts that
// take no samples or in the prepass), the result colour accumulated *
// colour, black transparency, white alpha; the G-buffer fragment gets the
// refraction, refraction filter and raw refraction channels.
void traceTranslucency(LumoContext &rc, const TranslucentParams &params, const Color &colour, int subdivs);

} // namespace LUtils
