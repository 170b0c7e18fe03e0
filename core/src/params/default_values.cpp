// Default-value objects of parameter descriptions.
#include "core/src/params/default_values.h"

#include <new>
#include <type_traits>

namespace LUtils {

namespace {

// Stores the flag as the int it was given and changes only the reported type, so code that picks a
// getter or a type rule by getType sees a bool.
class BoolDefault : public DefIntParam {
public:
  BoolDefault(const char *name, int value) : DefIntParam(name, value) {}
  LumoParameterType getType(int, double) override { return paramtype_bool; }
};

// A list default of the integer family keeps the value it was registered
// with: an element it does not hold (every one of an empty default) reads
// as that value, never past the list's storage.
class IntListDefault : public DefIntListParam {
public:
  IntListDefault(const char *name, int value) : DefIntListParam(name), element(value) {}
  int getInt(int i, double t) override { return holds(i) ? DefIntListParam::getInt(i, t) : element; }
  // Goes through the virtual getInt, so an element the list lacks falls back here too: an empty
  // list made with 7 reads 7 as an int and 1 as a bool.
  int getBool(int i, double t) override { return getInt(i, t) != 0; }

private:
  // Asks for the count at each call, so the answer follows the list's present size; a negative
  // index counts as not held.
  bool holds(int i) { return i >= 0 && i < values_.count(); }
  int element;
};

class BoolListDefault : public IntListDefault {
public:
  using IntListDefault::IntListDefault;
  LumoParameterType getType(int, double) override { return paramtype_bool; }
};

class FloatListDefault : public DefFloatListParam {
public:
  FloatListDefault(const char *name, float value) : DefFloatListParam(name), element(value) {}
  float getFloat(int i, double t) override { return holds(i) ? DefFloatListParam::getFloat(i, t) : element; }

private:
  bool holds(int i) { return i >= 0 && i < values_.count(); }
  float element;
};

// Keeps the double itself; reads as float, int and bool as a real does.
class DoubleDefault : public DefRealParam {
public:
  DoubleDefault(const char *name, double value) : DefRealParam(name, value) {}
  LumoParameterType getType(int, double) override { return paramtype_double; }
};

class DoubleListDefault : public DefFloatListParam {
public:
  using DefFloatListParam::DefFloatListParam;
  LumoParameterType getType(int, double) override { return paramtype_double; }
  // The elements are stored as floats, so a double read from here has float precision only: 0.1
  // comes back as about 0.100000001.
  double getDouble(int i, double t) override { return getFloat(i, t); }
};

// Passes the value on to list classes whose constructor takes one, as their fallback element. The
// test has to be if constexpr: with a plain if, both branches would have to compile for every
// List, and a class with only the name constructor would fail.
template <class List, class T> List *newList(const char *name, const T &value) {
  if constexpr (std::is_constructible_v<List, const char *, T>) return new (std::nothrow) List(name, value);
  else return new (std::nothrow) List(name);
}

// Gives a list of count copies, or null when memory runs out. With count 0 the loop is skipped and
// the list stays empty.
template <class List, class T> LumoPluginParameter *filledList(const char *name, const T &value, int count) {
  List *list = newList<List>(name, value);
  if (!list) return nullptr;
  try {
    list->setCount(count);
  } catch (...) {
    // The caller has no pointer to the list yet, so it is freed here before the failure is
    // reported as null.
    delete list;
    return nullptr;
  }
  for (int i = 0; i < count; i++) *list->item(i) = value;
  return list;
}

// Any negative count selects the single object, while 0 already means a list. Single and List are
// named by the caller; T is deduced and shared by both.
template <class Single, class List, class T>
LumoPluginParameter *makeDefault(const char *name, const T &value, int count) {
  if (count < 0) return new (std::nothrow) Single(name, value);
  return filledList<List>(name, value, count);
}

} // namespace

LumoPluginParameter *newIntDefault(const char *name, int value, int count) {
  return makeDefault<DefIntParam, IntListDefault>(name, value, count);
}

LumoPluginParameter *newBoolDefault(const char *name, int value, int count) {
  return makeDefault<BoolDefault, BoolListDefault>(name, value, count);
}

// Does not use makeDefault because the two forms take different types: the single object is built
// from a double, the list from floats.
LumoPluginParameter *newFloatDefault(const char *name, float value, int count) {
  if (count < 0) return new (std::nothrow) DefRealParam(name, double(value));
  return filledList<FloatListDefault>(name, value, count);
}

LumoPluginParameter *newDoubleDefault(const char *name, double value, int count) {
  if (count < 0) return new (std::nothrow) DoubleDefault(name, value);
  // The cast makes T float, the type the list stores; only the single form above keeps the full
  // double.
  return filledList<DoubleListDefault>(name, float(value), count);
}

LumoPluginParameter *newColorDefault(const char *name, const Color &value, int count) {
  return makeDefault<DefColorParam, DefColorListParam>(name, value, count);
}

LumoPluginParameter *newAColorDefault(const char *name, const AColor &value, int count) {
  return makeDefault<DefAColorParam, DefAColorListParam>(name, value, count);
}

LumoPluginParameter *newVectorDefault(const char *name, const Vector &value, int count) {
  return makeDefault<DefVectorParam, DefVectorListParam>(name, value, count);
}

LumoPluginParameter *newMatrixDefault(const char *name, const Matrix &value, int count) {
  return makeDefault<DefMatrixParam, DefMatrixListParam>(name, value, count);
}

LumoPluginParameter *newTransformDefault(const char *name, const Transform &value, int count) {
  return makeDefault<DefTransformParam, DefTransformListParam>(name, value, count);
}

// Text is appended one element at a time with addString instead of being sized and assigned as in
// filledList, so a count of 3 adds the same text three times.
LumoPluginParameter *newStringDefault(const char *name, const char *value, int count) {
  if (count < 0) return new (std::nothrow) DefStringParam(name, value);
  DefStringListParam *list = new (std::nothrow) DefStringListParam(name);
  if (!list) return nullptr;
  for (int i = 0; i < count; i++) list->addString(value);
  return list;
}

} // namespace LUtils
