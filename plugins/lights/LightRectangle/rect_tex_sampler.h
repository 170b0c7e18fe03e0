// RectTexSampler: evaluates a rectangle light's texture at the centre of one
// importance-map cell, on a shading context of the worker thread's own. The
// texture sees the cell through the sampler's mapped surface: uvw (u, v, 0)
// with zero derivatives, the mapping the light's own surface gives its hits.
#pragma once

#include "lumo/lumo_context.h"
#include "lumo/shading/shade_data.h"
#include "plugins/lights/arealight/bmp_tree.h"
#include "plugins/lights/arealight/thread_contexts.h"

namespace LUtils {
class LumoRenderer;
class TextureInterface;
} // namespace LUtils

namespace LumoTextures {

class RectTexSampler final : public TexSampler, public LumoSDK::LumoShadeData, public LumoSDK::MappedSurface {
public:
  // One context for each of the render's threads: from the renderer's
  // thread context sources where it has them, else of the sampler's own.
  RectTexSampler(LUtils::TextureInterface *texture, LUtils::LumoRenderer *renderer, int threads);

  Color sample(float u, float v, int thread) override;
  // EXT_MAPPED_SURFACE only.
  LUtils::PluginInterface *newInterface(uint64_t id) override;
  LUtils::Transform &getMapping(LUtils::Transform &out, const LUtils::LumoContext &rc, int channel) override;

private:
  LUtils::TextureInterface *texture;
  ThreadShadeContexts contexts;
};

} // namespace LumoTextures
