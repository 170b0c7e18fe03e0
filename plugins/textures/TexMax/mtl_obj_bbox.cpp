// The shared box cache's life on the renderer, and the material that
// records into it and shades through its base.
#include "plugins/textures/TexMax/mtl_obj_bbox.h"

#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"
#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// Lets all box materials of a render share one cache that hangs on the renderer as an interface.
// The first instance whose renderBegin finds none creates, registers and owns it; later instances
// find it by this lookup. While shading, each instance looks the cache up again, writes its box
// into the slot of the current thread and ray level, and then hands over to the base material or
// BSDF. The id check guards the downcast, so an interface with another id yields null.
MtlObjBBoxCache *rendererBoxCache(LUtils::PluginBase *renderer) {
  LUtils::PluginInterface *i = renderer ? renderer->newInterface(LUtils::EXT_MTL_OBJ_BBOX_CACHE) : nullptr;
  return i && i->getInterfaceID() == LUtils::EXT_MTL_OBJ_BBOX_CACHE ? static_cast<MtlObjBBoxCache *>(i) : nullptr;
}

void MtlObjBBox::params(LumoSDK::Params<MtlObjBBox> p) {
  using T = MtlObjBBox;
  p.add("base_mtl", &T::baseMtl, LUtils::EXT_MATERIAL, "Base material");
  p.add("bbox_min", &T::bboxMin, LUtils::Vector(0.0f, 0.0f, 0.0f), "Min. coordinates for object bounding box");
  p.add("bbox_max", &T::bboxMax, LUtils::Vector(0.0f, 0.0f, 0.0f), "Max. coordinates for object bounding box");
}

MtlObjBBox::~MtlObjBBox() { dropOwnedCache(); }

// Clears both pointers, so a second call does nothing: after renderEnd the destructor finds no
// cache and does not touch the renderer. If a cache is still owned, its renderer must still be
// alive here.
void MtlObjBBox::dropOwnedCache() {
  if (!ownedCache) return;
  if (cacheRenderer) cacheRenderer->removeInterface(ownedCache);
  delete ownedCache;
  ownedCache = nullptr;
  cacheRenderer = nullptr;
}

void MtlObjBBox::renderBegin(LUtils::LumoRenderer *renderer) {
  dropOwnedCache();
  // An instance that finds a cache stays without ownership, and its later drop calls leave the
  // shared cache alone.
  if (!renderer || rendererBoxCache(renderer)) return;
  ownedCache = new MtlObjBBoxCache;
  ownedCache->allocate(renderThreadCount(renderer));
  renderer->addInterface(ownedCache, 0);
  cacheRenderer = renderer;
}

void MtlObjBBox::renderEnd(LUtils::LumoRenderer *) { dropOwnedCache(); }

void MtlObjBBox::frameBegin(LUtils::LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  LUtils::PluginInterface *m = baseMtl ? baseMtl->newInterface(LUtils::EXT_MATERIAL) : nullptr;
  LUtils::PluginInterface *b = baseMtl ? baseMtl->newInterface(LUtils::EXT_BSDF) : nullptr;
  baseMaterial = static_cast<LUtils::MaterialInterface *>(m);
  baseBSDF = static_cast<LUtils::BSDFInterface *>(b);
  // Only the owner clears, so the shared cache is not cleared once per instance.
  if (ownedCache) {
    if (!ownedCache->allocated()) ownedCache->allocate(renderThreadCount(renderer));
    ownedCache->clear();
  }
}

void MtlObjBBox::recordBox(const LUtils::LumoContext &rc) {
  MtlObjBBoxCache *cache = rendererBoxCache(rc.renderer);
  MtlObjBBoxEntry *e = cache ? cache->slot(rc.getRenderThreadIndex(), rc.rayLevel) : nullptr;
  if (!e) return;
  // The stamp ties the box to the current shading context, so a reader can tell it from one left
  // by an earlier hit.
  e->stamp = rc.shadeStamp;
  for (int i = 0; i < 3; i++) {
    e->min[i] = bboxMin[i];
    e->max[i] = bboxMax[i];
  }
}

void MtlObjBBox::shade(LUtils::LumoContext &rc) {
  if (!baseMaterial) {
    rc.resultColor() = LUtils::Color(0.0f);
    rc.resultTransparency() = LUtils::Color(0.0f);
    rc.resultAlpha() = LUtils::Color(1.0f);
    rc.resultAlphaTransparency() = LUtils::Color(0.0f);
    return;
  }
  // The box has to be in place before the base shades, since code run by the base may read it.
  recordBox(rc);
  baseMaterial->shade(rc);
}

LUtils::BSDFSampler *MtlObjBBox::newBSDF(LUtils::LumoContext &rc, int flags) {
  if (!baseBSDF) return nullptr;
  recordBox(rc);
  return baseBSDF->newBSDF(rc, flags);
}

void MtlObjBBox::deleteBSDF(LUtils::LumoContext &rc, LUtils::BSDFSampler *bsdf) {
  if (baseBSDF) baseBSDF->deleteBSDF(rc, bsdf);
}

} // namespace LumoTextures
