// DomeTexSampler: a cell's texture colour through a context of its thread.
#include "plugins/lights/LightDome/dome_tex_sampler.h"

#include "lumo/geometry/intersection_data.h"
#include "plugins/lights/LightDome/dome_light.h"
#include "utils/params/texture_interfaces.h"

namespace LumoTextures {

DomeTexSampler::DomeTexSampler(const DomeLight &light, LUtils::TextureInterface *texture,
                               LUtils::LumoRenderer *renderer, int threads)
    : light(light), texture(texture), contexts(renderer, threads) {}

Color DomeTexSampler::sample(float u, float v, int thread) {
  LUtils::LumoContext *at = contexts.at(thread);
  if (!texture || !at) return Color(0.0f);
  LUtils::LumoContext &rc = *at;
  // The context is reused from cell to cell, so it is cleared before the new ray.
  rc.clear();
  rc.setRay(0, 0, Vector(0.0f, 0.0f, 0.0f), light.directionOf(u, v), 1, 0.0, 0.0, 1e18, nullptr, 1.0f);
  rc.finishHit(0);
  return texture->getTexColor(rc).color;
}

} // namespace LumoTextures
