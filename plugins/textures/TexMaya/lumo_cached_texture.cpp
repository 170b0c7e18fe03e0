// The per-thread colour cache of LumoCachedTexture and its life cycle.
#include "plugins/textures/TexMaya/lumo_cached_texture.h"

#include "lumo/lumo_context.h"

namespace LumoTextures {

// Looks for a colour stored under this thread, ray level and shade stamp, and evaluates and stores
// it on a miss. Rays flagged for no caching neither read nor write the table. Clearing at frame
// start drops the colours of the previous frame.
AColor LumoCachedTexture::getTexColor(const LumoContext &rc) {
  const bool useCache = cache.allocated() && !(rc.rayFlags & LumoContext::flagNoCaching);
  const int thread = rc.getRenderThreadIndex();
  if (useCache) {
    if (const TexShadeCacheEntry *e = cache.find(thread, rc.rayLevel, rc.shadeStamp)) return e->color;
  }
  AColor c;
  evalColor(c, rc);
  if (useCache) {
    if (TexShadeCacheEntry *e = cache.slot(thread, rc.rayLevel)) {
      e->stamp = rc.shadeStamp;
      e->color = c;
    }
  }
  return c;
}

void LumoCachedTexture::renderBegin(LumoRenderer *renderer) { cache.allocate(renderThreadCount(renderer)); }

void LumoCachedTexture::renderEnd(LumoRenderer *) { cache.free(); }

void LumoCachedTexture::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // Covers a frame that starts without a cache, as when renderBegin did not run before it.
  if (!cache.allocated()) cache.allocate(renderThreadCount(renderer));
  cache.clear();
}

} // namespace LumoTextures
