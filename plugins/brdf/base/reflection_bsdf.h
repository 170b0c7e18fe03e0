// ReflectionBRDF: the all-purpose reflection layer. One model over the
// Blinn, Phong and Ward lobes, chosen per point by the shader type, and a
// mirror when the reflection glossiness maps to -1.
#pragma once

#include "plugins/brdf/base/phong_bsdf.h"

namespace LUtils {

class ReflectionBRDF : public WardBSDF {
public:
  enum ShaderType { shaderBlinn = 0, shaderPhong = 1, shaderWard = 2 };

  // in.transparency is the complement max(0, 1 - T) of the layer's reflection
  // amount T. The sample count is kept even by an inactive model, so that
  // the layers below still get only the complement of the light.
  void setup(LumoContext &rc, const GlossyInputs &in, int shaderType);

  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int) override;
  float setupContext(const LumoContext &rc, LumoContext &child, float s1, int) override;

  // Ward's for shaderWard, Blinn's for any other type.
  Vector sampleDirection(float s1, float s2, const Vector &viewDir, float &prob) override;
  float getDirectionProb(const Vector &dir, const Vector &viewDir) override;
  float getModelParam(float glossiness) override;

  Vector mirror{0.0f, 0.0f, 1.0f};
  int shaderType = shaderBlinn;

private:
  // The oriented normals and the lobe frame from the context as it is now:
  // a wrapper may change the normals between calls.
  void rebuildFrame(const LumoContext &rc);
};

} // namespace LUtils
