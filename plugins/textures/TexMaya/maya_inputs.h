// How the Maya nodes read the plug-ins of their lists and combine ranges: the
// float or colour texture part of a linked plug-in, asked at the moment of
// use, the corner hull of four values and per-channel minima and maxima.
#pragma once

#include <algorithm>

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// The float texture plugin answers, or null for a null plugin or one that
// answers something else.
inline TextureFloatInterface *floatTextureOf(PluginBase *plugin) {
  PluginInterface *i = plugin ? plugin->newInterface(LUtils::EXT_TEXTURE_FLOAT) : nullptr;
  return i && i->getInterfaceID() == LUtils::EXT_TEXTURE_FLOAT ? static_cast<TextureFloatInterface *>(i) : nullptr;
}

// The colour texture plugin answers; a UVW generator answers the same id and
// is no colour texture.
inline TextureInterface *colorTextureOf(PluginBase *plugin) {
  PluginInterface *i = plugin ? plugin->newInterface(LUtils::EXT_TEXTURE) : nullptr;
  if (!i || i->getInterfaceID() != LUtils::EXT_TEXTURE || LUtils::asUVWGen(i)) return nullptr;
  return static_cast<TextureInterface *>(i);
}

// The unset colour input of the operators.
constexpr AColor inputWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The least and greatest of four corner values.
inline void cornerHull(float a, float b, float c, float d, float &lo, float &hi) {
  lo = std::min(std::min(a, b), std::min(c, d));
  hi = std::max(std::max(a, b), std::max(c, d));
}

inline AColor channelMin(const AColor &a, const AColor &b) {
  return AColor(std::min(a.color.r, b.color.r), std::min(a.color.g, b.color.g), std::min(a.color.b, b.color.b),
                std::min(a.alpha, b.alpha));
}

inline AColor channelMax(const AColor &a, const AColor &b) {
  return AColor(std::max(a.color.r, b.color.r), std::max(a.color.g, b.color.g), std::max(a.color.b, b.color.b),
                std::max(a.alpha, b.alpha));
}

inline float divided(float v, float n) { return v / n; }
inline AColor divided(const AColor &c, float n) {
  return AColor(c.color.r / n, c.color.g / n, c.color.b / n, c.alpha / n);
}

} // namespace LumoTextures
