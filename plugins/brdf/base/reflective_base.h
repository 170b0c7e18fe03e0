// The BSDF plug-in bases of the reflective and glass models over a model T:
// BRDFReflectiveBase, BRDFGlossyReflectiveBase, BRDFAnisoGlossyReflectiveBase
// and BRDFGlassBase. Each binds its parameters (reflective_params.h) in the
// constructor; the plug-in type supplies initBRDF.
#pragma once

#include "lumo/renderer.h"
#include "plugins/brdf/base/child_rays.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/reflective_params.h"

namespace LUtils {

template <class T>
class BRDFReflectiveBase : public SimpleBSDF<T> {
public:
  explicit BRDFReflectiveBase(LumoPluginDesc *desc) : SimpleBSDF<T>(desc) { reflective.bind(this->paramList); }

protected:
  ReflectiveParamValues reflective;
};

template <class T>
class BRDFGlossyReflectiveBase : public BRDFReflectiveBase<T> {
public:
  explicit BRDFGlossyReflectiveBase(LumoPluginDesc *desc) : BRDFReflectiveBase<T>(desc) {
    glossy.bind(this->paramList);
  }
  // The pool, then a sampler id kept until the next renderBegin.
  void renderBegin(LumoRenderer *renderer) override {
    BRDFReflectiveBase<T>::renderBegin(renderer);
    glossy.samplerId = newBRDFSamplerId(renderer);
  }

protected:
  GlossyParamValues glossy;
};

template <class T>
class BRDFAnisoGlossyReflectiveBase : public BRDFGlossyReflectiveBase<T> {
public:
  explicit BRDFAnisoGlossyReflectiveBase(LumoPluginDesc *desc) : BRDFGlossyReflectiveBase<T>(desc) {
    aniso.bind(this->paramList);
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
template <class T>
class BRDFGlassBase : public LUtils::SimpleBSDF<T> {
public:
  explicit BRDFGlassBase(LUtils::LumoPluginDesc *desc) : LUtils::SimpleBSDF<T>(desc) { glass.bind(this->paramList); }

protected:
  LUtils::GlassParamValues glass;
};
