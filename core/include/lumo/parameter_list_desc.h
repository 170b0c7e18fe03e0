// LumoParameterListDesc: the parameter description of one plug-in type, the
// table of its parameters (name, type, count, default, help and hint texts)
// in registration order, and the factory of its instances' parameter lists.
#pragma once

#include <cstdint>

#include "utils/math/math.h"

namespace LUtils {

class LumoParameterList;
class LumoPluginParameter;
class PluginHost;
class PluginDesc;

// What happens to a number outside its parameter's range where the value
// enters the instance's member: it is clamped to the nearer end, or refused
// (the member takes the parameter's default).
enum class RangeRule { Clamp, Refuse };

// The values a number parameter (int, float, double) may take, both ends
// included.
struct ParamRange {
  double min;
  double max;
  RangeRule rule;
};

// Counts: -1 one value, 0 a list, n > 0 a list of n defaults. Type codes are
// those of LumoParameterType (0 int, 1 float, 2 double, 3 bool, 4 vector,
// 5 colour, 6 colour with alpha, 7 matrix, 8 transform, 9 string, 10 plug-in,
// 11..17 textures, 12 also a nested list, 1000..1005 outputs).
//
// One description exists per type, normally a static of the plug-in library
// built when the library loads; parameters are added before any instance is
// made and the description never changes afterwards, so instances on any
// thread may read it. Help and hint texts are copied verbatim; null stays
// null. The description owns its default values.
class LumoParameterListDesc {
public:
  LumoParameterListDesc();
  virtual ~LumoParameterListDesc();
  LumoParameterListDesc(const LumoParameterListDesc &) = delete;
  LumoParameterListDesc &operator=(const LumoParameterListDesc &) = delete;

  // A parameter without a default: absent from a list until it is set.
  // typeCode 0 int, 1 float, 4 vector, 10 plug-in, 12 list (others allowed).
  int addParam(const char *name, int typeCode, int count = -1, const char *help = nullptr, const char *hints = nullptr);

  // Parameters with a default. With a count of n > 0 the default is a list of
  // n copies of value; with 0 it is an empty list. An int, bool or float list
  // default keeps value as its element value: an element it does not hold
  // reads as value.
  int addParamBool(const char *name, int value, int count = -1, const char *help = nullptr,
                   const char *hints = nullptr);
  int addParamInt(const char *name, int value, int count = -1, const char *help = nullptr, const char *hints = nullptr);
  int addParamFloat(const char *name, float value, int count = -1, const char *help = nullptr,
                    const char *hints = nullptr);
  int addParamDouble(const char *name, double value, int count = -1, const char *help = nullptr,
                     const char *hints = nullptr);
  int addParamColor(const char *name, const Color &value, int count = -1, const char *help = nullptr,
                    const char *hints = nullptr);
  int addParamAColor(const char *name, const AColor &value, int count = -1, const char *help = nullptr,
                     const char *hints = nullptr);
  int addParamVector(const char *name, const Vector &value, int count = -1, const char *help = nullptr,
                     const char *hints = nullptr);
  int addParamMatrix(const char *name, const Matrix &value, int count = -1, const char *help = nullptr,
                     const char *hints = nullptr);
  int addParamTransform(const char *name, const Transform &value, int count = -1, const char *help = nullptr,
                        const char *hints = nullptr);
  // The default text is copied; null gives a default whose text is null.
  int addParamString(const char *name, const char *value, int count = -1, const char *help = nullptr,
                     const char *hints = nullptr);

  // A link to another plug-in that must answer interfaceId (0: any); no
  // default.
  int addParamPlugin(const char *name, uint64_t interfaceId, int count = -1, const char *help = nullptr,
                     const char *hints = nullptr);

  // Texture inputs; colour and float ones may carry a constant default. An
  // unset input without a default binds null. Write a float default as a
  // float (0.0f): an int second argument is the count.
  int addParamTexture(const char *name, int count = -1, const char *help = nullptr, const char *hints = nullptr);
  int addParamTexture(const char *name, const AColor &value, int count = -1, const char *help = nullptr,
                      const char *hints = nullptr);
  int addParamTextureFloat(const char *name, int count = -1, const char *help = nullptr, const char *hints = nullptr);
  int addParamTextureFloat(const char *name, float value, int count = -1, const char *help = nullptr,
                           const char *hints = nullptr);
  int addParamTextureInt(const char *name, int count = -1, const char *help = nullptr, const char *hints = nullptr);
  int addParamTextureVector(const char *name, int count = -1, const char *help = nullptr, const char *hints = nullptr);
  int addParamTextureTransform(const char *name, int count = -1, const char *help = nullptr,
                               const char *hints = nullptr);

  // Outputs: interfaces an instance offers under a name, bound with
  // LumoParameterList::setOutputParamCache.
  int addOutputParamTexture(const char *name, const char *help = nullptr, const char *hints = nullptr);
  int addOutputParamTextureFloat(const char *name, const char *help = nullptr, const char *hints = nullptr);
  int addOutputParamTextureVector(const char *name, const char *help = nullptr, const char *hints = nullptr);
  int addOutputParamTextureInt(const char *name, const char *help = nullptr, const char *hints = nullptr);
  int addOutputParamTextureTransform(const char *name, const char *help = nullptr, const char *hints = nullptr);

  // Every add returns the new parameter's index, or -1 for a null or empty
  // name or a name already in the description (which is left unchanged).

  // Gives number parameter i (int, float or double, or a list of them) its
  // range; 1, or 0 for another type, an index out of range or min > max.
  // Whatever the range, a float or double value that is not finite is
  // refused, as is any colour, vector, matrix or transform value with a
  // component that is not.
  int setParamRange(int i, double min, double max, RangeRule rule);
  // Parameter i's range; false when it has none.
  bool getParamRange(int i, ParamRange &range) const;

  // The table, by index 0 .. getNumParams() - 1; out of range gives null, -1
  // or 0 as fits.
  int getNumParams() const;
  int findParam(const char *name) const;
  const char *getParamName(int i) const;
  int getParamType(int i) const;
  int getParamCount(int i) const;
  // The default value object (owned by the description), or null when the
  // parameter has none.
  LumoPluginParameter *getParamDefault(int i) const;
  const char *getParamHelp(int i) const;
  const char *getParamHints(int i) const;
  // The interface a linked plug-in must answer (addParamPlugin), 0 for any.
  uint64_t getParamInterfaceId(int i) const;
  bool isOutputParam(int i) const;
  // A string parameter that names a file the instance reads as it renders
  // (an image, a mesh, a profile): loaders check that it opens. Marked once,
  // while the description is built; anything but a string is left unmarked.
  void markInputFile(int i);
  bool isInputFile(int i) const;

  // A new, empty list of this type's parameters; give it back with
  // deleteParameterList. Null only when memory runs out.
  LumoParameterList *newParameterList();
  void deleteParameterList(LumoParameterList *list);

  // Registers this description for desc's type with the render host (a
  // LumoPluginHost); 1 on success, 0 for a null host or descriptor.
  int registerParameters(PluginHost *host, PluginDesc *desc);

private:
  int add(const char *name, int type, int count, const char *help, const char *hints, LumoPluginParameter *def,
          uint64_t interfaceId, bool output);

  struct Impl;
  Impl *impl;
};

} // namespace LUtils
