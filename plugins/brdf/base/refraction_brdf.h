// RefractionBRDF: the all-purpose refraction layer's model. Clear glass,
// frosted glass when the glossiness maps to an exponent, or with
// translucency on a translucent medium shaded by the TranslucentSampler.
#pragma once

#include "plugins/brdf/base/glass_bsdf.h"
#include "plugins/brdf/base/translucent_sampler.h"

namespace LUtils {

struct RefractionInputs : GlassInputs {
  int translucencyOn = 0;
  Color translucency{1.0f};
  float thickness = 1e18f;
  float scatterCoeff = 0.0f;
  float scatterDirection = 1.0f;
};

class RefractionBRDF : public GlossyGlassBRDF {
public:
  void setup(LumoContext &rc, const RefractionInputs &in);

  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override;
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  void traceForward(LumoContext &rc, int flags) override;
  Color getTransparency(const LumoContext &rc) override;
  Color getOpacity(const LumoContext &rc, int alpha) override;
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int request) override;
  float setupContext(const LumoContext &rc, LumoContext &child, float s1, int request) override;
  int getChildDimensions() const override { return exponent >= 0.0f ? 2 : 1; }

  TranslucentParams params;
  // Kept on back-side hits only.
  Color translucency{0.0f};
  int subdivs = 8;
  int translucencyOn = 0;
};

} // namespace LUtils
