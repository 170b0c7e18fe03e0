// The BSDF plug-in bases of the reflective and glass models over a model T:
// BRDFReflectiveBase, BRDFGlossyReflectiveBase, BRDFAnisoGlossyReflectiveBase
// and BRDFGlassBase. Each table adds its parameters (reflective_params.h)
// after its base's; the plug-in type supplies initBRDF.
#pragma once

#include "lumo/renderer.h"
#include "plugins/brdf/base/child_rays.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/reflective_params.h"

namespace LUtils {

template <class T> class BRDFReflectiveBase : public SimpleBSDF<T> {
public:
  explicit BRDFReflectiveBase(LumoPluginDesc *desc) : SimpleBSDF<T>(desc) {}
  static void params(LumoSDK::Params<BRDFReflectiveBase> p) {
    ReflectiveParamValues::params(p.in(&BRDFReflectiveBase::reflective));
  }

protected:
  ReflectiveParamValues reflective;
};

template <class T> class BRDFGlossyReflectiveBase : public BRDFReflectiveBase<T> {
public:
  explicit BRDFGlossyReflectiveBase(LumoPluginDesc *desc) : BRDFReflectiveBase<T>(desc) {}
  static void params(LumoSDK::Params<BRDFGlossyReflectiveBase> p) {
    BRDFReflectiveBase<T>::params(p);
    GlossyParamValues::params(p.in(&BRDFGlossyReflectiveBase::glossy));
  }
  // The pool, then a sampler id kept until the next renderBegin.
  void renderBegin(LumoRenderer *renderer) override {
    BRDFReflectiveBase<T>::renderBegin(renderer);
    glossy.samplerId = newBRDFSamplerId(renderer);
  }

protected:
  GlossyParamValues glossy;
};

template <class T> class BRDFAnisoGlossyReflectiveBase : public BRDFGlossyReflectiveBase<T> {
public:
  explicit BRDFAnisoGlossyReflectiveBase(LumoPluginDesc *desc) : BRDFGlossyReflectiveBase<T>(desc) {}
  static void params(LumoSDK::Params<BRDFAnisoGlossyReflectiveBase> p) {
    BRDFGlossyReflectiveBase<T>::params(p);
    AnisoParamValues::params(p.in(&BRDFAnisoGlossyReflectiveBase::aniso));
  }
  // Parameter caching, then the anisotropy generator's interface.
  void frameBegin(LumoRenderer *renderer) override {
    BRDFGlossyReflectiveBase<T>::frameBegin(renderer);
    aniso.refreshUVWGen();
  }

protected:
  AnisoParamValues aniso;
};

} // namespace LUtils

// The glass base lives in the global namespace.
template <class T> class BRDFGlassBase : public LUtils::SimpleBSDF<T> {
public:
  explicit BRDFGlassBase(LUtils::LumoPluginDesc *desc) : LUtils::SimpleBSDF<T>(desc) {}
  static void params(LumoSDK::Params<BRDFGlassBase> p) {
    LUtils::GlassParamValues::params(p.in(&BRDFGlassBase::glass));
  }

protected:
  LUtils::GlassParamValues glass;
};
