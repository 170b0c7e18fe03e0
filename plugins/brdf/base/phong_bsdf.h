// PhongBSDF: glossy reflection with a cos-power lobe about the mirror
// direction (where Blinn's lobe is about the half vector). The lobe formulas
// are free functions so that the reflection layer's Phong mode uses them too.
#pragma once

#include "plugins/brdf/base/blinn_bsdf.h"

namespace LUtils {

// The mirror of the unit direction dir about the shading normal n, or about
// the geometric normal gn when the first would cross the geometric surface.
Vector phongMirrorDir(const Vector &dir, const Vector &n, const Vector &gn);
// The lobe's probability of dir: (e + 1) * max(0, r.dir)^e.
float phongLobeProb(const Vector &r, const Vector &dir, float e);
// A direction of the cos-power lobe of exponent e about r, in the arbitrary
// frame of r, with its probability (e + 1) * s1^(e / (e + 1)).
Vector phongSampleDirection(const Vector &r, float s1, float s2, float e, float &prob);

// The Blinn model's light passing, transparency and side rules, with the
// Phong lobe and no lobe frame of its own: the reflection rays are drawn
// about the mirror direction.
class PhongBSDF : public BlinnBSDF {
public:
  // An inactive model keeps a black filter, no samples and mirror exponents,
  // whatever the pooled object held before.
  void setup(LumoContext &rc, const GlossyInputs &in);

  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override;
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int) override;
  float setupContext(const LumoContext &rc, LumoContext &child, float s1, int) override;

  Vector mirror{0.0f, 0.0f, 1.0f};
};

} // namespace LUtils
