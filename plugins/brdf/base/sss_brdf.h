// SSSBRDF: a translucent surface shaded by tracing into the object
// (TranslucentSampler). Light from behind a back-side hit passes by the
// Lambert law, filtered by the translucency; nothing passes to lower layers.
#pragma once

#include "lumo/shading/brdf_sampler.h"
#include "plugins/brdf/base/translucent_sampler.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoContext;

struct SSSInputs {
  Color color{1.0f};
  Color translucency{1.0f};
  float glossiness = 0.0f;
  int subdivs = 8;
  float thickness = 1e18f;
  float scatterCoeff = 0.0f;
  float scatterDirection = 1.0f;
};

class SSSBRDF : public BRDFSampler, public BSDFSampler {
public:
  // The colour clamped to [0, 1]; the translucency kept on back-side hits
  // only.
  void setup(LumoContext &rc, const SSSInputs &in);

  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override { return getDiffuseColor(lightMult); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  void traceForward(LumoContext &rc, int flags) override;
  Color getOpacity(const LumoContext &, int) override { return Color(1.0f); }
  // Both faces: the exit face of the object shades what lies behind it.
  BRDFSampler *getBRDF(BSDFSide) override { return this; }

  TranslucentParams params;
  Color color{1.0f};
  Color translucency{0.0f};
  int subdivs = 8;
  int backHit = 0;
};

// Lambert light through a back-side hit for a translucent model: 2 max(0,
// n.dir) with the surface's own normal, weighted by the power heuristic at
// gathering points, times light * translucency * 0.5; light and origLight
// become black.
Color translucentEval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor,
                      float probLight, int flags, int backHit, const Color &translucency);

} // namespace LUtils
