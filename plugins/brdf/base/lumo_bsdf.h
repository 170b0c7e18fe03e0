// The BSDF and material plug-in bases: LumoBSDF (a plug-in answering
// EXT_BSDF), SimpleBSDF<T> (a BSDF plug-in handing out pooled samplers of one
// model T) and LumoMaterial (a plug-in answering EXT_MATERIAL and EXT_BSDF).
//
// The core calls renderBegin, frameBegin, frameEnd and renderEnd while no
// render thread shades, and newBSDF, deleteBSDF and shade from every render
// thread at once. A sampler handed out on a thread goes back on that thread.
#pragma once

#include "lumo/interface_ids.h"
#include "lumo/lumo_plugin.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/bsdf_interface.h"
#include "lumo/shading/material_interface.h"
#include "plugins/sdk/per_thread_pool.h"
#include "plugins/sdk/render_threads.h"

namespace LUtils {

// LumoPlugin followed by its BSDFInterface part. newInterface answers
// EXT_BSDF with that part and EXT_LUMO_PLUGIN with the plug-in interface;
// any other id (all 64 bits compared) goes to the registered list.
class LumoBSDF : public LumoPlugin, public BSDFInterface {
public:
  explicit LumoBSDF(LumoPluginDesc *desc) : LumoPlugin(desc) {}

  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_BSDF) return static_cast<BSDFInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
  // Both interface parts belong to this plug-in.
  PluginBase *getPlugin() override { return this; }
};

// A BSDF plug-in over the model T: its pool is made at renderBegin with the
// render-thread count and freed at renderEnd and on destruction; before
// renderBegin newBSDF answers null.
template <class T> class SimpleBSDF : public LumoBSDF {
public:
  explicit SimpleBSDF(LumoPluginDesc *desc) : LumoBSDF(desc) {}
  ~SimpleBSDF() override { pool.freeAll(); }

  // Fills a pooled object for the context's shading point from the cached
  // parameters.
  virtual void initBRDF(LumoContext &rc, CachedBRDF<T> *brdf, int flags) = 0;

  void renderBegin(LumoRenderer *renderer) override {
    pool.init(renderThreadCount(renderer));
  }
  void renderEnd(LumoRenderer *) override { pool.freeAll(); }

  BSDFSampler *newBSDF(LumoContext &rc, int flags) override {
    CachedBRDF<T> *brdf = pool.get(rc);
    if (!brdf) return nullptr;
    initBRDF(rc, brdf, flags);
    return static_cast<BSDFSampler *>(brdf);
  }
  void deleteBSDF(LumoContext &rc, BSDFSampler *bsdf) override {
    if (bsdf) pool.put(rc, static_cast<CachedBRDF<T> *>(bsdf));
  }

protected:
  BRDFPool<T> pool;
};

// LumoPlugin followed by its MaterialInterface and BSDFInterface parts.
// queryInt answers 0 unless a material says otherwise.
class LumoMaterial : public LumoPlugin, public MaterialInterface, public BSDFInterface {
public:
  explicit LumoMaterial(LumoPluginDesc *desc) : LumoPlugin(desc) {}

  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_MATERIAL) return static_cast<MaterialInterface *>(this);
    if (id == EXT_BSDF) return static_cast<BSDFInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
};

} // namespace LUtils
