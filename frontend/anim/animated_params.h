// Keyframed parameters: parameter objects whose value is an AnimatedValue,
// answering the interpolating interface (key times) and, in the Def* forms,
// a texture interface read at the shaded ray's time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "utils/anim/animated_value.h"
#include "utils/params/interpolating_interface.h"
#include "utils/params/plugin_parameter.h"
#include "utils/params/texture_interfaces.h"
#include "utils/threads/locks.h"

namespace LUtils {

// A named parameter holding its own copy of a keyframed value: keys set on
// the caller's value afterwards do not reach it. Created and destroyed by the
// front end; read from any number of render threads without a lock. Every
// getter but the key-time ones keeps the neutral default; newInterface
// answers only interfaces registered with addInterface (none by default).
template <class V> class BaseAnimatedParamInterface : public LumoPluginParameter, public MyInterpolatingInterface {
public:
  BaseAnimatedParamInterface(const char *name, const V &values) : values_(values), name_(name ? name : "") {}
  BaseAnimatedParamInterface(const BaseAnimatedParamInterface &other)
      : LumoPluginParameter(other), MyInterpolatingInterface(other), values_(other.values_), name_(other.name_) {}
  BaseAnimatedParamInterface &operator=(const BaseAnimatedParamInterface &) = delete;
  ~BaseAnimatedParamInterface() override = default;

  const char *getName() override { return name_.c_str(); }
  int getNumKeyFrames() override { return values_.GetKeyCount(); }
  // -1.0 outside the keys.
  double getKeyFrameTime(int i) override { return values_.GetKeyTime(i); }
  // True when the value blends between keys.
  bool isIncremental() override { return values_.IsInterpolating(); }

  const V &getValues() const { return values_; }

protected:
  V values_;

private:
  std::string name_;
};

using AnimatedIntParam = BaseAnimatedParamInterface<AnimatedInteger>;
using AnimatedFloatParam = BaseAnimatedParamInterface<AnimatedFloat>;
using AnimatedTransformParam = BaseAnimatedParamInterface<AnimatedTransform>;

// The Def* forms read their value at the getter's time (the index is
// ignored), answer EXT_INTERPOLATING and their texture id with parts of
// themselves, and give themselves from getObject so that a consumer
// expecting a texture can ask them for it. Texture reads sample the value at
// the ray's time in the current frame (texture_read_time.h).

class DefAnimatedIntParam : public AnimatedIntParam, public TextureIntInterface {
public:
  DefAnimatedIntParam(const char *name, const AnimatedInteger &values) : AnimatedIntParam(name, values) {}

  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return this; }
  int getInt(int, double t) override { return values_.GetValue(t); }
  float getFloat(int i, double t) override { return static_cast<float>(getInt(i, t)); }
  // The integer itself: any non-zero value means true.
  int getBool(int i, double t) override { return getInt(i, t); }
  // The parameter itself; the out name is left untouched.
  PluginBase *getObject(int, double, const char ** = nullptr) override { return this; }
  LumoParameterType getType(int, double) override { return paramtype_int; }
  // Through getFloat, so values beyond 2^24 lose their low bits.
  int getTexInt(const LumoContext &rc) override;
};

class DefAnimatedFloatParam : public AnimatedFloatParam, public TextureFloatInterface {
public:
  DefAnimatedFloatParam(const char *name, const AnimatedFloat &values) : AnimatedFloatParam(name, values) {}

  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return this; }
  // getFloat truncated toward zero.
  int getInt(int i, double t) override;
  float getFloat(int, double t) override { return values_.GetValue(t); }
  // 1 when |getFloat| is at least 1e-12 (as a float), else 0.
  int getBool(int i, double t) override;
  PluginBase *getObject(int, double, const char ** = nullptr) override { return this; }
  LumoParameterType getType(int, double) override { return paramtype_float; }
  float getTexFloat(const LumoContext &rc) override;
  // The smaller of 1000000 and the least key value, the larger of -1000000
  // and the greatest; computed once, by the first caller, under the
  // parameter's own lock.
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &) override { return Vector(0.0f, 0.0f, 0.0f); }

private:
  std::atomic<bool> boundsComputed{false};
  CriticalSection boundsLock;
  float boundsMin = 1000000.0f;
  float boundsMax = -1000000.0f;
};

class DefAnimatedTransformParam : public AnimatedTransformParam, public TextureTransformInterface {
public:
  DefAnimatedTransformParam(const char *name, const AnimatedTransform &values) : AnimatedTransformParam(name, values) {}

  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return this; }
  Transform getTransform(int, double t) override { return values_.GetValue(t); }
  PluginBase *getObject(int, double, const char ** = nullptr) override { return this; }
  LumoParameterType getType(int, double) override { return paramtype_transform; }
  Transform getTexTransform(const LumoContext &rc) override;
};

} // namespace LUtils
