// MyDiffuseBRDF: the Lambert model of the diffuse layer. Direct light by the
// cosine law, a cosine-weighted GI direction for the core's sampler, light
// passed on to lower layers by the model's transparency.
#pragma once

#include "lumo/shading/brdf_sampler.h"
#include "utils/math/math.h"

namespace LUtils {

class LumoContext;

class MyDiffuseBRDF : public BRDFSampler, public BSDFSampler {
public:
  // The sampler id of the GI child.
  static constexpr int giSamplerId = int(0x894032AC);

  // Keeps the transparency, the filter colour * max(0, 1 - transparency),
  // whether the point gathers GI, the side flag and the hit side.
  void setup(const Color &color, const Color &transparency, LumoContext &rc, int sideFlag);

  Color getDiffuseColor(Color &lightMult) override;
  Color getLightMult(Color &lightMult) override { return getDiffuseColor(lightMult); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  void traceForward(LumoContext &rc, int storeDiffuse) override;
  Color getTransparency(const LumoContext &) override { return transparency; }
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int request) override;
  float setupContext(const LumoContext &rc, LumoContext &child, float s1, int) override;

  // With the side flag: the hit's own side only; without: the front only.
  BRDFSampler *getBRDF(BSDFSide side) override;

  Color diffuseFilter{0.0f};
  Color transparency{0.0f};
  int gathering = 0;
  int sideFlag = 0;
  // The GI frame, filled by getNewContext.
  Vector u{1.0f, 0.0f, 0.0f}, v{0.0f, 1.0f, 0.0f}, n{0.0f, 0.0f, 1.0f};
  int backHit = 0;
};

// The diffuse model of materials lit from behind; behaves as MyDiffuseBRDF.
class MyDiffuseBRDF_forSSS : public MyDiffuseBRDF {};

} // namespace LUtils
