// LumoSettableParamInterface: changes a parameter value in place, without a
// lock, between renders.
#pragma once

#include <cstdint>

#include "utils/math/math.h"
#include "utils/params/plugin_parameter.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

constexpr uint64_t EXT_SETTABLE_PARAM = 0xBABADED3;

// Every setter does nothing unless the parameter class supports it; index
// and time select the element and key where a class has several. The owner
// supplies getPlugin. The setters keep this order.
class LumoSettableParamInterface : public PluginInterface {
public:
  uint64_t getInterfaceID() override { return EXT_SETTABLE_PARAM; }
  const char *getInterfaceName() override { return "EXT_SETTABLE_PARAM"; }

  virtual void setInt(int, int, double) {}
  virtual void setFloat(float, int, double) {}
  virtual void setDouble(double, int, double) {}
  virtual void setBool(int, int, double) {}
  virtual void setColor(const Color &, int, double) {}
  virtual void setAColor(const AColor &, int, double) {}
  virtual void setString(const char *, int, double) {}
  virtual void setUserObject(PluginBase *, int, double) {}
  virtual void setVector(const Vector &, int, double) {}
  virtual void setMatrix(const Matrix &, int, double) {}
  virtual void setTransform(const Transform &, int, double) {}
  virtual void setIntList(const IntList &, double) {}
  virtual void setFloatList(const FloatList &, double) {}
  virtual void setVectorList(const VectorList &, double) {}
  virtual void setColorList(const ColorList &, double) {}
};

} // namespace LUtils
