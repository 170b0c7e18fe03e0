// An optional texture input read at a shading context, or the type's own
// fallback while nothing is connected.
#pragma once

#include "lumo/lumo_context.h"
#include "utils/params/texture_interfaces.h"

namespace LumoTextures {

inline LUtils::AColor inputOr(LUtils::TextureInterface *t, const LumoContext &rc, const LUtils::AColor &fallback) {
  return t ? t->getTexColor(rc) : fallback;
}
inline float inputOr(LUtils::TextureFloatInterface *t, const LumoContext &rc, float fallback) {
  return t ? t->getTexFloat(rc) : fallback;
}

} // namespace LumoTextures
