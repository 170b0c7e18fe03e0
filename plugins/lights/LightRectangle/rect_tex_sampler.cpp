// RectTexSampler: a cell's texture colour through a context of its thread.
#include "plugins/lights/LightRectangle/rect_tex_sampler.h"

#include "lumo/geometry/intersection_data.h"
#include "utils/params/texture_interfaces.h"

namespace LumoTextures {

RectTexSampler::RectTexSampler(LUtils::TextureInterface *texture, LUtils::LumoRenderer *renderer, int threads)
    : texture(texture), contexts(renderer, threads) {}

LUtils::PluginInterface *RectTexSampler::newInterface(uint64_t id) {
  if (id == LUtils::EXT_MAPPED_SURFACE) return static_cast<LumoSDK::MappedSurface *>(this);
  return nullptr;
}

// The cell's (u, v) ride in the hit's weights, so one sampler serves every thread.
LUtils::Transform &RectTexSampler::getMapping(LUtils::Transform &out, const LUtils::LumoContext &rc, int) {
  out.m = LUtils::Matrix(0);
  out.offs = Vector(rc.hit.weights[1], rc.hit.weights[2], 0.0f);
  return out;
}

Color RectTexSampler::sample(float u, float v, int thread) {
  LUtils::LumoContext *at = contexts.at(thread);
  if (!texture || !at) return Color(0.0f);
  LUtils::LumoContext &rc = *at;
  rc.clear();
  rc.setRay(0, 0, Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, -1.0f), 0, 0.0, 0.0, 1e18, nullptr, 1.0f);
  rc.skipTag = 0;
  LUtils::IntersectionData hit;
  hit.lumoShadeData = static_cast<LumoSDK::LumoShadeData *>(this);
  hit.weights[0] = 1.0f - u - v;
  hit.weights[1] = u;
  hit.weights[2] = v;
  hit.normal = hit.gnormal = Vector(0.0f, 0.0f, 1.0f);
  rc.finishHit(1, &hit, 0);
  return texture->getTexColor(rc).color;
}

} // namespace LumoTextures
