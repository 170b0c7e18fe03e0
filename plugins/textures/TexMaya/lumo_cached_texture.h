// LumoCachedTexture: a colour texture whose colour is computed once per
// shading point and render thread and then served from a per-thread cache,
// without any of CommonTexture's parameters or adjustments.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// A subclass gives evalColor and the bounds. getTexColor runs on every render
// thread at once and touches only its thread's table; renderBegin, frameBegin
// and renderEnd run alone and allocate, clear and free the cache.
class LumoCachedTexture : public LumoTexture {
public:
  explicit LumoCachedTexture(LumoPluginDesc *desc) : LumoTexture(desc) {}

  // Before renderBegin there is no cache: every call evaluates.
  AColor getTexColor(const LumoContext &rc) override;

  void renderBegin(LumoRenderer *renderer) override;
  void renderEnd(LumoRenderer *renderer) override;
  // No colour survives from one frame to the next.
  void frameBegin(LumoRenderer *renderer) override;

  const ShadeCache<TexShadeCacheEntry> &shadeCache() const { return cache; }

protected:
  // The uncached colour at rc.
  virtual void evalColor(AColor &result, const LumoContext &rc) = 0;

private:
  ShadeCache<TexShadeCacheEntry> cache;
};

} // namespace LumoTextures
