// MyWhiteBRDF: a white diffuse surface without a colour of its own, through
// which scattering fog asks the light manager for the light at a point; its
// normal is the scattering direction, so direct light falls off with the
// cosine between the light and that direction.
#pragma once

#include "lumo/lumo_context.h"
#include "lumo/shading/brdf_sampler.h"

namespace LumoMisc {

using LUtils::BRDFSampler;
using LUtils::BSDFSampler;
using LUtils::Color;
using LUtils::LumoContext;

class MyWhiteBRDF final : public BRDFSampler, public BSDFSampler {
public:
  // The colour passed in, which is used up.
  Color getDiffuseColor(Color &c) override { return takeColor(c); }
  Color getLightMult(Color &c) override { return takeColor(c); }
  // Diffuse light only, by the cosine to the context's shading normal; both
  // light colours are used up either way.
  Color eval(const LumoContext &rc, const LUtils::Vector &dir, Color &light, Color &orig, float, int flags) override;
  bool isActive() override { return true; }
  // Opaque; the colour is what the ray sees behind the point when flags is
  // non-zero (passThroughColor), else black.
  void traceForward(LumoContext &rc, int flags) override;
  int getNumSamples(const LumoContext &, int) override { return 0; }
  Color getTransparency(const LumoContext &) override { return Color(0.0f); }
  Color passColor(const LumoContext &, const Color &c) override { return c; }
  BRDFSampler *getBRDF(LUtils::BSDFSide side) override { return side == LUtils::BSDFSideFront ? this : nullptr; }
  LUtils::LumoVolume *getVolume(const LumoContext &) override { return nullptr; }

private:
  static Color takeColor(Color &c) {
    const Color r = c;
    c = Color(0.0f);
    return r;
  }
};

} // namespace LumoMisc
