// DefAnimRealParam, DefAnimIntParam and DefAnimTransformParam: the scene
// model's keyframed values handed to the renderer core as parameters that
// answer the interpolating interface, stored as records of their own.
#pragma once

#include <cstdint>
#include <string>

#include "scenemodel/anim/animated_scalar.h"
#include "scenemodel/anim/animated_transform.h"
#include "scenemodel/records/serializable.h"
#include "utils/params/interpolating_interface.h"
#include "utils/params/plugin_parameter.h"

namespace TmkLumoCore {

// Owns its name and its value. Built and stored on the scene model's thread;
// the core reads it from render threads without changing it. The getters
// ignore the index and read the value at the time; every other parameter
// operation keeps its neutral default (getCount -1, getType
// paramtype_unspecified, getObject null). Record: the version word, the name
// (WriteString), then the value's own record; a reader of an unknown version
// fails without reading further.
template <class Value, class T>
class AnimParamBase : public LUtils::LumoPluginParameter,
                      public LUtils::MyInterpolatingInterface,
                      public TormakSerializable {
public:
  const char *getName() override { return name_.c_str(); }
  LUtils::PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_INTERPOLATING) return static_cast<LUtils::MyInterpolatingInterface *>(this);
    return LUtils::PluginBase::newInterface(id);
  }
  LUtils::PluginBase *getPlugin() override { return this; }
  int getNumKeyFrames() override { return value_.GetKeyCount(); }
  // A quiet NaN outside the keys.
  double getKeyFrameTime(int i) override { return value_.GetKeyTime(i); }

  Value &value() { return value_; }
  const std::string &name() const { return name_; }

protected:
  AnimParamBase(const char *name, const Value &v) : name_(name ? name : ""), value_(v) {}

  std::string name_;
  Value value_;
};

class DefAnimRealParam : public AnimParamBase<AnimatedReal, float> {
public:
  // An interpolating value with its default key.
  explicit DefAnimRealParam(const char *name) : AnimParamBase(name, AnimatedReal(true)) {}
  DefAnimRealParam(const char *name, const AnimatedReal &v) : AnimParamBase(name, v) {}

  float getFloat(int, double time) override { return value_.GetValue(time); }
  double getDouble(int, double time) override { return value_.GetValue(time); }
  // Sets the key at time.
  virtual void setValue(float v, int, double time) { value_.SetKey(v, time); }
  // True exactly when the value does not interpolate.
  bool isIncremental() override { return !value_.IsInterpolating(); }

  // Version 0.1.
  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
};

class DefAnimIntParam : public AnimParamBase<AnimatedInt, int> {
public:
  explicit DefAnimIntParam(const char *name) : AnimParamBase(name, AnimatedInt(true)) {}
  DefAnimIntParam(const char *name, const AnimatedInt &v) : AnimParamBase(name, v) {}

  int getInt(int, double time) override { return value_.GetValue(time); }
  virtual void setValue(int v, int, double time) { value_.SetKey(v, time); }
  bool isIncremental() override { return !value_.IsInterpolating(); }

  // Version 0.1.
  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
};

class DefAnimTransformParam : public AnimParamBase<AnimatedTransform, LUtils::Transform> {
public:
  explicit DefAnimTransformParam(const char *name) : AnimParamBase(name, AnimatedTransform()) {}
  DefAnimTransformParam(const char *name, const AnimatedTransform &v) : AnimParamBase(name, v) {}

  LUtils::Transform getTransform(int, double time) override { return value_.GetValue(time); }
  virtual void setValue(const LUtils::Transform &v, int, double time) { value_.SetKey(v, time); }
  bool isIncremental() override { return false; }

  // Version 0.2; reads 0.2 and the older 0.1 layout, whose keys follow the
  // name directly.
  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
};

} // namespace TmkLumoCore
