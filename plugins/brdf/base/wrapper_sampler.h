// WrapperSampler: the base of the samplers that wrap the sampler of a base
// BSDF (bump, double-sided) and forward the BRDF operations to its BRDF
// unchanged, and the giving back of such a pooled wrapper with what it wraps.
// Like every sampler, one belongs to the render thread that made it.
#pragma once

#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/bsdf_interface.h"
#include "plugins/sdk/per_thread_pool.h"

namespace LUtils {

// Forwards getDiffuseColor, getLightMult, eval, multiplyLight, lightFinished,
// isActive, traceForward, getNumSamples, getTransparency, getNewContext and
// setupContext; the other operations keep the BRDFSampler defaults.
class WrapperSampler : public BRDFSampler, public BSDFSampler {
public:
  // The wrapped BRDF (set by getBRDF) and the base's sampler it came from.
  BRDFSampler *brdf = nullptr;
  BSDFSampler *bsdf = nullptr;

  // This sampler for the side when the base has a BRDF for it, else null.
  BRDFSampler *getBRDF(BSDFSide side) override {
    brdf = bsdf ? bsdf->getBRDF(side) : nullptr;
    return brdf ? static_cast<BRDFSampler *>(this) : nullptr;
  }

  Color getDiffuseColor(Color &lightMult) override { return brdf->getDiffuseColor(lightMult); }
  Color getLightMult(Color &lightMult) override { return brdf->getLightMult(lightMult); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override {
    return brdf->eval(rc, dir, lightColor, origLightColor, probLight, flags);
  }
  void multiplyLight(float mult) override { brdf->multiplyLight(mult); }
  void lightFinished(int v) override { brdf->lightFinished(v); }
  bool isActive() override { return brdf->isActive(); }
  void traceForward(LumoContext &rc, int flags) override { brdf->traceForward(rc, flags); }
  int getNumSamples(const LumoContext &rc, int v) override { return brdf->getNumSamples(rc, v); }
  Color getTransparency(const LumoContext &rc) override { return brdf->getTransparency(rc); }
  LumoContext *getNewContext(const LumoContext &rc, int &samplerId, int v) override {
    return brdf->getNewContext(rc, samplerId, v);
  }
  float setupContext(const LumoContext &rc, LumoContext &child, float uc, int v) override {
    return brdf->setupContext(rc, child, uc, v);
  }
};

// Gives the base's sampler that the pooled wrapper s holds back to base, then
// s to its pool.
template <class T> void giveBackWrapped(LumoContext &rc, BSDFInterface &base, BRDFPool<T> &pool, BSDFSampler *s) {
  auto *x = static_cast<CachedBRDF<T> *>(static_cast<T *>(s));
  base.deleteBSDF(rc, x->bsdf);
  x->bsdf = nullptr;
  x->brdf = nullptr;
  pool.put(rc, x);
}

} // namespace LUtils
