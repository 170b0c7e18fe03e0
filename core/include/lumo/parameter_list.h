// LumoParameterList: the parameter values of one plug-in instance and the
// members they are cached into for each frame.
#pragma once

#include <cstdint>

#include "utils/math/math.h"

namespace LUtils {

class LumoParameterListDesc;
class LumoPluginParameter;
class LumoPluginInterface;
class LumoPluginList;
class PluginBase;
class PluginInterface;
class TextureInterface;
class TextureFloatInterface;
class TextureIntInterface;
class TextureVectorInterface;
class TextureTransformInterface;

// Why setParameter refuses a value, in the order it checks.
enum ParamRefusal {
  paramAccepted = 0,
  paramNoValue,     // a null value, or a list without a description
  paramUnknownName, // no parameter of the value's name
  paramIsOutput,    // an output, which the instance offers and nobody sets
  paramWrongType,   // a value of a type the parameter does not take (param_type_rules.h)
};

// What caching makes of a value (LumoParameterList::checkValue).
enum ValueFinding {
  valueKept = 0, // enters as it is, or is not checked
  valueClamped,  // outside its range, held to it
  valueRefused,  // outside a range that refuses, or not finite: the default enters
};

// Visits parameters; call returns non-zero to go on, 0 to stop.
class EnumParamsCallback {
public:
  virtual int call(LumoPluginParameter *param) = 0;

protected:
  ~EnumParamsCallback() = default;
};

// Made by LumoParameterListDesc::newParameterList for one instance and given
// back with deleteParameterList. The values set with setParameter are not
// owned: whoever set them (the scene) keeps them alive. Binding (setParamCache,
// setOutputParamCache) happens in the instance's constructor; setParameter and
// cacheParams run on one thread while no evaluation reads the members, and the
// members may then be read from any thread.
class LumoParameterList {
public:
  explicit LumoParameterList(LumoParameterListDesc *desc);
  ~LumoParameterList();
  LumoParameterList(const LumoParameterList &) = delete;
  LumoParameterList &operator=(const LumoParameterList &) = delete;

  LumoParameterListDesc *getDesc() const { return desc; }

  // Binds a member to the parameter of that name; cacheParams writes it.
  // 1, or 0 when the description has no such parameter (nothing is bound).
  // An int member takes int and bool parameters. A char* member points to a
  // copy the list keeps until the next caching (null without a value). Plain
  // members keep their content while the parameter has no value or is an
  // empty list; a list value gives them its element 0. Link members (plug-in,
  // plug-in list, textures) are null or empty without a value.
  int setParamCache(const char *name, int *member);
  int setParamCache(const char *name, float *member);
  int setParamCache(const char *name, double *member);
  int setParamCache(const char *name, Color *member);
  int setParamCache(const char *name, AColor *member);
  int setParamCache(const char *name, Vector *member);
  int setParamCache(const char *name, Matrix *member);
  int setParamCache(const char *name, Transform *member);
  int setParamCache(const char *name, char **member);
  int setParamCache(const char *name, PluginBase **member);
  int setParamCache(const char *name, LumoPluginList *member);
  // A texture member gets the linked object's interface of its kind, asked of
  // the object itself (newInterface). A float member whose link answers only
  // a colour texture reads the mean of its red, green and blue. A link with an
  // out name binds the target's output of that name when its kind matches.
  int setParamCache(const char *name, TextureInterface **member);
  int setParamCache(const char *name, TextureFloatInterface **member);
  int setParamCache(const char *name, TextureIntInterface **member);
  int setParamCache(const char *name, TextureVectorInterface **member);
  int setParamCache(const char *name, TextureTransformInterface **member);

  // Binds every parameter, in description order, to consecutive fields of one
  // record laid out as a C struct: int for int and bool, float, double, Color
  // (three floats), AColor, Vector, Matrix, Transform, char* for strings and
  // pointers for plug-in links and textures. The number of fields bound.
  int _setParamCacheStruct(void *record);

  // Offers iface as this instance's output parameter name (normally declared
  // with addOutputParam*); a second call for a name replaces the interface.
  // 1, or 0 for a null or empty name.
  int setOutputParamCache(const char *name, PluginInterface *iface);
  // The output bound under name, or null.
  PluginInterface *getOutputParam(const char *name) const;

  // Writes every bound member with its parameter's value at time t. Values
  // are checked on the way: a number outside its parameter's range is
  // clamped or refused as the range says, and a float (of a number, colour,
  // vector, matrix or transform) that is not finite is refused; a refused
  // value gives the member the parameter's default. Each such value is
  // warned of once (WarningTarget), naming the owner and the parameter.
  void cacheParams(double t);
  // The instance the list belongs to, which its warnings name (not owned).
  void setOwner(LumoPluginInterface *owner);
  // What cacheParams at time t would make of the value set for parameter i
  // (with setParameter; a default is not checked), by the member it is bound
  // to. text, when given, receives the warning's text without the instance
  // and parameter ("100000 is above its largest value, 256; 256 is used"),
  // at most size - 1 characters. With told the caller reports the finding
  // itself (a scene loader, with the file and line): cacheParams does not
  // warn of it again.
  ValueFinding checkValue(int i, double t, char *text, int size, bool told);

  // The set value, else the description's default, else null.
  LumoPluginParameter *getParam(const char *name) const;
  LumoPluginParameter *getParamByIndex(int i) const;
  int getNumParams() const;
  // Only a value given with setParameter, or null.
  LumoPluginParameter *getParameter(const char *name) const;
  // Replaces the value of the parameter named param->getName(): 1. A value
  // checkParameter refuses: 0 and nothing changes.
  int setParameter(LumoPluginParameter *param);
  // What setParameter would answer for param and why, checking the name, then
  // the type of the value's element 0 (an empty list has none) against the
  // type of the member the parameter is bound to, or the description's when it
  // is bound to none. index, when not null, receives the parameter's index (-1
  // for an unknown name).
  ParamRefusal checkParameter(LumoPluginParameter *param, int *index = nullptr) const;
  // Whether the set value of parameter i reports keyframes (answers
  // EXT_INTERPOLATING); only informs the list, caching reads every value at t.
  bool isAnimated(int i) const;
  // Calls cb with every present parameter (set or default) in description
  // order; returns the number visited, including one that stopped the walk.
  int enumParams(EnumParamsCallback *cb);

private:
  int bind(const char *name, int kind, void *member);
  // The type whose rules parameter i's values meet.
  int ruleType(int i) const;

  LumoParameterListDesc *desc;
  struct Impl;
  Impl *impl;
};

} // namespace LUtils
