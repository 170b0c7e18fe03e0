// MtlObjBBox: a material that shades through a base material and records a
// box of its parameters, for every hit it shades, in a cache shared on the
// renderer (MtlObjBBoxCache, EXT_MTL_OBJ_BBOX_CACHE).
#pragma once

#include <cstdint>

#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/sdk/params.h"
#include "plugins/textures/base/shade_cache.h"

namespace LumoTextures {

// The box shaded by one render thread at one ray depth while stamp is the
// context's shade stamp. Other code reads the entries: the layout is fixed.
struct MtlObjBBoxEntry {
  uint32_t stamp = 0;
  float min[3];
  float max[3];
};
static_assert(sizeof(MtlObjBBoxEntry) == 28, "box cache entries are a stamp and six floats");

// Registered on the renderer by the first MtlObjBBox of a render, written by
// all of them; each render thread writes only its own table.
class MtlObjBBoxCache : public LUtils::PluginInterface, public ShadeCache<MtlObjBBoxEntry> {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_MTL_OBJ_BBOX_CACHE; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  const char *getInterfaceName() override { return "EXT_MTL_OBJ_BBOX_CACHE"; }
};

// The renderer's box cache, or null.
MtlObjBBoxCache *rendererBoxCache(LUtils::PluginBase *renderer);

// Without a base material the surface is opaque black and nothing is
// recorded. The owner of the cache takes it off the renderer before every
// delete, so the renderer never holds a freed cache.
class MtlObjBBox : public LUtils::LumoMaterial {
public:
  explicit MtlObjBBox(LUtils::LumoPluginDesc *desc) : LumoMaterial(desc) {}
  static void params(LumoSDK::Params<MtlObjBBox> p);
  ~MtlObjBBox() override;

  void renderBegin(LUtils::LumoRenderer *renderer) override;
  void renderEnd(LUtils::LumoRenderer *renderer) override;
  void frameBegin(LUtils::LumoRenderer *renderer) override;

  void shade(LUtils::LumoContext &rc) override;
  int queryInt(int) override { return 0; }
  LUtils::BSDFSampler *newBSDF(LUtils::LumoContext &rc, int flags) override;
  void deleteBSDF(LUtils::LumoContext &rc, LUtils::BSDFSampler *bsdf) override;

  const MtlObjBBoxCache *getOwnedCache() const { return ownedCache; }

private:
  void recordBox(const LUtils::LumoContext &rc);
  void dropOwnedCache();

  LUtils::PluginBase *baseMtl;
  LUtils::Vector bboxMin;
  LUtils::Vector bboxMax;
  LUtils::BSDFInterface *baseBSDF = nullptr;
  LUtils::MaterialInterface *baseMaterial = nullptr;
  MtlObjBBoxCache *ownedCache = nullptr;
  // Where ownedCache is registered.
  LUtils::LumoRenderer *cacheRenderer = nullptr;
};

} // namespace LumoTextures
