// The sampler of a wrapped material: either the base material's sampler
// handed through, or (as a matte surface seen by the camera) a white
// Lambert BRDF of its own that sums the light arriving with and without
// shadows, from which the matte's shadow is made.
#pragma once

#include "lumo/shading/brdf_sampler.h"
#include "utils/math/math.h"

namespace LUtils {

class MatteBSDF : public BRDFSampler, public BSDFSampler {
public:
  // Hands the base sampler through (mode 0) or shades as a matte (mode 1).
  void reset(BSDFSampler *base, int matteMode, int ownBRDF);

  Color getDiffuseColor(Color &lightMult) override { return passOwn(lightMult); }
  Color getLightMult(Color &lightMult) override { return passOwn(lightMult); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  void multiplyLight(float m) override {
    shadowedLight *= m;
    unshadowedLight *= m;
  }
  void lightFinished(int) override;
  void traceForward(LumoContext &rc, int flags) override;
  Color getTransparency(const LumoContext &) override { return own ? transparency : Color(0.0f); }

  BRDFSampler *getBRDF(BSDFSide side) override;
  LumoVolume *getVolume(const LumoContext &) override { return nullptr; }

  BSDFSampler *bsdf = nullptr;
  int mode = 0;
  int own = 0;
  Color transparency{0.0f};
  Color shadowedLight{0.0f}, unshadowedLight{0.0f};
  int gathering = 0;
  Color shadowedTotal{0.0f}, unshadowedTotal{0.0f};

private:
  Color passOwn(Color &lightMult);
};

} // namespace LUtils
