// The default-value objects a parameter description owns: the utility
// library's constant and list parameters, with bool and double variants that
// report their own type.
#pragma once

#include "core/src/params/param_types.h"

namespace LUtils {

// Makes the default object of one parameter: a single value for count -1, a
// list of count copies otherwise (0: an empty list). An int, bool or float
// list reads as the value at any element it does not hold. The name pointer
// must outlive the object. Null when memory runs out.
LumoPluginParameter *newIntDefault(const char *name, int value, int count);
LumoPluginParameter *newBoolDefault(const char *name, int value, int count);
LumoPluginParameter *newFloatDefault(const char *name, float value, int count);
LumoPluginParameter *newDoubleDefault(const char *name, double value, int count);
LumoPluginParameter *newColorDefault(const char *name, const Color &value, int count);
LumoPluginParameter *newAColorDefault(const char *name, const AColor &value, int count);
LumoPluginParameter *newVectorDefault(const char *name, const Vector &value, int count);
LumoPluginParameter *newMatrixDefault(const char *name, const Matrix &value, int count);
LumoPluginParameter *newTransformDefault(const char *name, const Transform &value, int count);
LumoPluginParameter *newStringDefault(const char *name, const char *value, int count);

} // namespace LUtils
