// What the textures read of a shading context beyond its ray: the shading and
// hit points, their screen differentials, the hit kind and the hit's shade
// instance, and the shade instance's object mapping.
#pragma once

#include <cstdint>

#include "core/include/lumo/lumo_context.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_base.h"
#include "utils/plugin/plugin_interface.h"

namespace LumoTextures {

using LUtils::LumoContext;
using LUtils::Vector;

// The hit side of a context, offered by the context object itself (the core's
// shading contexts and the test contexts derive from it). A context without
// it has no surface hit: points are zero and there is no shade instance.
class ShadingPointSource {
public:
  virtual Vector shadingPoint() const = 0;
  virtual Vector hitPoint() const = 0;
  virtual Vector dPdx() const = 0;
  virtual Vector dPdy() const = 0;
  // The two low bits are non-zero for a surface hit.
  virtual int hitKind() const = 0;
  virtual LUtils::PluginBase *shadeInstance() const = 0;

protected:
  ~ShadingPointSource() = default;
};

inline const ShadingPointSource *hitSide(const LumoContext &rc) {
  return dynamic_cast<const ShadingPointSource *>(&rc);
}

constexpr uint64_t EXT_OBJECT_SHADE_INSTANCE_ID = 0x77915061;

// The object mapping of a hit's shade instance (asked for with
// EXT_OBJECT_SHADE_INSTANCE_ID). Called from render threads; the mappings
// blend the two motion samples around the context's time.
class ObjectShadeInstance : public LUtils::PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_OBJECT_SHADE_INSTANCE_ID; }
  virtual Vector getObjectShadingPoint(const LumoContext &rc) = 0;
  virtual void worldToObjectDir(Vector &out, const LumoContext &rc, const Vector &dir) = 0;
  virtual void worldToObjectPoint(Vector &out, const LumoContext &rc, const Vector &p) = 0;
  virtual void objectToWorldDir(Vector &out, const LumoContext &rc, const Vector &dir) = 0;
  virtual void objectToWorldPoint(Vector &out, const LumoContext &rc, const Vector &p) = 0;
  virtual void reserved1() {}
  virtual void reserved2() {}
};

} // namespace LumoTextures
