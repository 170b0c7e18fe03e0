// AreaSamplerPool<S>: an area light's pooled per-point samplers of type S,
// one free list per render thread. The lists are made at render begin, their
// objects freed at every frame end (the lists stay for the render's next
// frame) and everything at render end; while no lists exist get gives none.
#pragma once

#include "lumo/shading/dmc_sampler.h"
#include "plugins/lights/arealight/photo_area_light.h"

namespace LumoTextures {

template <class S> class AreaSamplerPool {
public:
  AreaSamplerPool() = default;
  ~AreaSamplerPool() { release(); }
  AreaSamplerPool(const AreaSamplerPool &) = delete;
  AreaSamplerPool &operator=(const AreaSamplerPool &) = delete;

  void begin(int threads) {
    if (!pool) pool = new LUtils::BRDFPool<S>();
    pool->init(threads);
  }
  void frameEnd() {
    if (pool) pool->init(pool->getCount());
  }
  void release() {
    delete pool;
    pool = nullptr;
  }
  PhotoAreaLightSampler *get(LumoContext &rc) { return pool ? pool->get(rc) : nullptr; }
  void put(LumoContext &rc, PhotoAreaLightSampler *s) {
    if (!s) return;
    using Cached = LUtils::CachedBRDF<S>;
    auto *c = static_cast<Cached *>(static_cast<S *>(s));
    // A sampler outliving its render's pool is freed as the pool frees.
    if (!pool) {
      c->Cached::~Cached();
      ::operator delete(c);
      return;
    }
    pool->put(rc, c);
  }

private:
  LUtils::BRDFPool<S> *pool = nullptr;
};

} // namespace LumoTextures
