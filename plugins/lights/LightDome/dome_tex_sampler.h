// DomeTexSampler: evaluates the dome's texture for one importance-map cell,
// as the texture would see a ray that left the scene in the cell's direction.
#pragma once

#include "plugins/lights/arealight/bmp_tree.h"
#include "plugins/lights/arealight/thread_contexts.h"

namespace LUtils {
class LumoRenderer;
class TextureInterface;
} // namespace LUtils

namespace LumoTextures {

class DomeLight;

class DomeTexSampler final : public TexSampler {
public:
  DomeTexSampler(const DomeLight &light, LUtils::TextureInterface *texture, LUtils::LumoRenderer *renderer,
                 int threads);
  // u is the cell's elevation coordinate a, v its azimuth b.
  Color sample(float u, float v, int thread) override;

private:
  const DomeLight &light;
  LUtils::TextureInterface *texture;
  ThreadShadeContexts contexts;
};

} // namespace LumoTextures
