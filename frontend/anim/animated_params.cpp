// Interface answers, conversions and texture reads of the keyframed
// parameters.
#include "frontend/anim/animated_params.h"

#include <cmath>

#include "lumo/shading/texture_read_time.h"
#include "utils/math/saturating_int.h"

namespace LUtils {

// Lets keyframed parameters act as textures. newInterface hands out the part of the object that
// matches the id and leaves other ids to PluginBase, while the texture getters turn the shading
// context into a time and read the keyed value there. No separate object is made, so an interface
// pointer is valid only as long as its parameter.
PluginInterface *DefAnimatedIntParam::newInterface(uint64_t id) {
  if (id == EXT_INTERPOLATING) return static_cast<MyInterpolatingInterface *>(this);
  if (id == EXT_TEXTURE_INT) return static_cast<TextureIntInterface *>(this);
  return PluginBase::newInterface(id);
}

int DefAnimatedIntParam::getTexInt(const LumoContext &rc) { return saturatingInt(getFloat(0, textureReadTime(rc))); }

PluginInterface *DefAnimatedFloatParam::newInterface(uint64_t id) {
  if (id == EXT_INTERPOLATING) return static_cast<MyInterpolatingInterface *>(this);
  if (id == EXT_TEXTURE_FLOAT) return static_cast<TextureFloatInterface *>(this);
  return PluginBase::newInterface(id);
}

int DefAnimatedFloatParam::getInt(int i, double t) { return saturatingInt(getFloat(i, t)); }

// The threshold is the float nearest 1e-12 widened to double, so a value of exactly that float
// counts as true.
int DefAnimatedFloatParam::getBool(int i, double t) {
  return std::fabs(double(getFloat(i, t))) >= double(1e-12f) ? 1 : 0;
}

float DefAnimatedFloatParam::getTexFloat(const LumoContext &rc) { return getFloat(0, textureReadTime(rc)); }

void DefAnimatedFloatParam::getTexFloatBounds(float &min, float &max) {
  // The acquire pairs with the release store below: a thread that sees true also sees the finished
  // bounds, and needs no lock.
  if (!boundsComputed.load(std::memory_order_acquire)) {
    CriticalSectionLocker locker(&boundsLock);
    // Another thread may have finished the bounds while this one waited for the lock.
    if (!boundsComputed.load(std::memory_order_acquire)) {
      for (int i = 0; i < values_.GetKeyCount(); i++) {
        const float v = values_.GetValue(values_.GetKeyTime(i));
        // Two separate tests, so a single key can set both bounds: one key of 3 gives 3 and 3.
        if (v <= boundsMin) boundsMin = v;
        if (v >= boundsMax) boundsMax = v;
      }
      // Set last, since readers skip the lock as soon as they see it.
      boundsComputed.store(true, std::memory_order_release);
    }
  }
  min = boundsMin;
  max = boundsMax;
}

PluginInterface *DefAnimatedTransformParam::newInterface(uint64_t id) {
  if (id == EXT_INTERPOLATING) return static_cast<MyInterpolatingInterface *>(this);
  if (id == EXT_TEXTURE_TRANSFORM) return static_cast<TextureTransformInterface *>(this);
  return PluginBase::newInterface(id);
}

Transform DefAnimatedTransformParam::getTexTransform(const LumoContext &rc) {
  return getTransform(0, textureReadTime(rc));
}

} // namespace LUtils
