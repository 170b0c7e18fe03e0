// What the textures read of a shading context beyond its ray: the shading and
// hit points, their screen differentials, the hit kind and the hit's shade
// instance, and the shade instance's object mapping.
#pragma once

#include <cstdint>

#include "lumo/lumo_context.h"
#include "lumo/shading/shade_instance.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_base.h"
#include "utils/plugin/plugin_interface.h"

namespace LumoTextures {

using LUtils::LumoContext;
using LUtils::Vector;

// The hit side as the context's finishHit leaves it. The shading point P is
// the context's hit point (the copy a bump evaluation may move), the hit point
// P_hit the taken record's point. A miss has no record: both are then the
// point at the far end of the ray.
inline Vector shadingPoint(const LumoContext &rc) { return rc.hitPoint; }
inline Vector hitPoint(const LumoContext &rc) { return rc.hitType ? rc.hit.point : rc.hitPoint; }
// dP/dx and dP/dy at the hit.
inline Vector dPdx(const LumoContext &rc) { return rc.hitDiff[0]; }
inline Vector dPdy(const LumoContext &rc) { return rc.hitDiff[1]; }
// The two low bits are non-zero for a surface hit.
inline int hitKind(const LumoContext &rc) { return rc.hitType; }
// The record's shade instance: the geometry stores its shade-instance object
// there as a PluginBase pointer (or null).
inline LUtils::PluginBase *shadeInstance(const LumoContext &rc) {
  return static_cast<LUtils::PluginBase *>(rc.hit.shadeInstance);
}

constexpr uint64_t EXT_OBJECT_SHADE_INSTANCE_ID = LUtils::EXT_OBJECT_SHADE_INSTANCE;

// The object mapping of a hit's shade instance (asked for with
// EXT_OBJECT_SHADE_INSTANCE_ID, no name), in the geometry's slot order: each
// operation writes its answer into out and returns out. Called from render
// threads; moving geometry blends its motion samples at the context's time.
using ObjectShadeInstance = LumoSDK::ObjectShadeInstance;

// The object mapping of the hit's shade instance, or null. The interface is
// recognised by its id alone, so the instance may live in another library.
inline ObjectShadeInstance *objectMapping(const LumoContext &rc) {
  LUtils::PluginBase *inst = shadeInstance(rc);
  LUtils::PluginInterface *i = inst ? inst->newInterface(EXT_OBJECT_SHADE_INSTANCE_ID) : nullptr;
  return i && i->getInterfaceID() == EXT_OBJECT_SHADE_INSTANCE_ID ? static_cast<ObjectShadeInstance *>(i) : nullptr;
}

} // namespace LumoTextures
