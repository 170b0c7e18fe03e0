// The interfaces of a geometry's shade instance: where a hit surface lies at
// the ray's time, in object, world and reference space. Their getPlugin
// answers null, so release on them does nothing.
#pragma once

#include <cstdint>

#include "lumo/interface_ids.h"
#include "lumo/lumo_context.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_base.h"

namespace LumoSDK {

using LUtils::LumoContext;
using LUtils::Vector;

// The shade instance's own interface list.
class LumoShadeInstance : public LUtils::PluginBase {};

// Id 0x77915061, no name: the object mapping of a hit, asked from render
// threads (textures in object space, motion channels). Each operation writes
// its answer into out and returns out; inputs may alias out. Operations keep
// this order.
class ObjectShadeInstance : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_OBJECT_SHADE_INSTANCE; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  // The hit point in object space.
  virtual Vector &getObjectPoint(Vector &out, const LumoContext &rc) = 0;
  virtual Vector &worldToObjectVector(Vector &out, const LumoContext &rc, const Vector &v) = 0;
  virtual Vector &worldToObjectPoint(Vector &out, const LumoContext &rc, const Vector &p) = 0;
  virtual Vector &objectToWorldVector(Vector &out, const LumoContext &rc, const Vector &v) = 0;
  virtual Vector &objectToWorldPoint(Vector &out, const LumoContext &rc, const Vector &p) = 0;
  // World-space motion of the hit point per unit of ray time.
  virtual Vector &getVelocity(Vector &out, const LumoContext &rc) = 0;
  virtual Vector &getWorldPoint(Vector &out, const LumoContext &rc) = 0;
};

// Id 0xFFFF0001, no name: the hit's point, direction and normals in the world
// space of the first transform sample (space 1) or the render instance's
// reference space (space 0). Each operation writes into out and returns it.
// Operations keep this order.
class DefaultLumoShadeInstance : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return LUtils::EXT_DEFAULT_LUMO_SHADE_INSTANCE; }
  LUtils::PluginBase *getPlugin() override { return nullptr; }
  virtual Vector &getPoint(Vector &out, const LumoContext &rc, int space) = 0;
  virtual Vector &getDirection(Vector &out, const LumoContext &rc, int space) = 0;
  virtual Vector &getNormal(Vector &out, const LumoContext &rc, int space) = 0;
  virtual Vector &getGeomNormal(Vector &out, const LumoContext &rc, int space) = 0;
};

} // namespace LumoSDK
