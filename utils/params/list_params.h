// List parameters: the typed lists of numbers, colours, vectors, matrices and
// transforms, the list of plug-in references and the list of strings.
#pragma once

#include <string>

#include "utils/containers/string_element.h"
#include "utils/containers/table.h"
#include "utils/params/def_params.h"

namespace LUtils {

// A list parameter. level counts the openList calls not yet matched by
// closeList; while it is not 0 the list reports a count of -1.
class DefListParamBase : public DefParamBase {
public:
  explicit DefListParamBase(const char *name) : DefParamBase(name) {}
  int openList(int) override {
    level_++;
    return 0;
  }
  void closeList(int) override { level_--; }

protected:
  int level_ = 0;
};

// A list of T in a table of step 100, filled by its creator with setCount
// and item before it is handed to a plug-in. Element indexes are not
// checked: readers keep them within 0 to count - 1.
template <class T> class DefListParamBaseTyped : public DefListParamBase {
public:
  explicit DefListParamBaseTyped(const char *name) : DefListParamBase(name), values_(100) {}
  // Exactly n elements; new ones are unset until written.
  void setCount(int n) { values_.setCount(n, true); }
  // Element i, for writing.
  T *item(int i) { return values_.item(i); }
  int getCount(double) override { return level_ != 0 ? -1 : values_.count(); }

protected:
  // A view of every element, owning nothing.
  RefList<T> view() {
    RefList<T> list;
    list.wrap(values_.data(), values_.count());
    return list;
  }
  Table<T> values_;
};

class DefIntListParam : public DefListParamBaseTyped<int> {
public:
  using DefListParamBaseTyped::DefListParamBaseTyped;
  int getInt(int i, double) override { return values_[i]; }
  IntList getIntList(double) override { return view(); }
  LumoParameterType getType(int, double) override { return paramtype_int; }
};

using DefBoolListParam = DefIntListParam;

class DefFloatListParam : public DefListParamBaseTyped<float> {
public:
  using DefListParamBaseTyped::DefListParamBaseTyped;
  float getFloat(int i, double) override { return values_[i]; }
  FloatList getFloatList(double) override { return view(); }
  LumoParameterType getType(int, double) override { return paramtype_float; }
};

class DefColorListParam : public DefListParamBaseTyped<Color> {
public:
  using DefListParamBaseTyped::DefListParamBaseTyped;
  Color getColor(int i, double) override { return values_[i]; }
  AColor getAColor(int i, double) override { return AColor(values_[i], 1.0f); }
  ColorList getColorList(double) override { return view(); }
  LumoParameterType getType(int, double) override { return paramtype_color; }
};

class DefAColorListParam : public DefListParamBaseTyped<AColor> {
public:
  using DefListParamBaseTyped::DefListParamBaseTyped;
  Color getColor(int i, double) override { return values_[i].color; }
  AColor getAColor(int i, double) override { return values_[i]; }
  LumoParameterType getType(int, double) override { return paramtype_acolor; }
};

class DefVectorListParam : public DefListParamBaseTyped<Vector> {
public:
  using DefListParamBaseTyped::DefListParamBaseTyped;
  Vector getVector(int i, double) override { return values_[i]; }
  VectorList getVectorList(double) override { return view(); }
  LumoParameterType getType(int, double) override { return paramtype_vector; }
};

class DefMatrixListParam : public DefListParamBaseTyped<Matrix> {
public:
  using DefListParamBaseTyped::DefListParamBaseTyped;
  Matrix getMatrix(int i, double) override { return values_[i]; }
  LumoParameterType getType(int, double) override { return paramtype_matrix; }
};

class DefTransformListParam : public DefListParamBaseTyped<Transform> {
public:
  using DefListParamBaseTyped::DefListParamBaseTyped;
  Transform getTransform(int i, double) override { return values_[i]; }
  LumoParameterType getType(int, double) override { return paramtype_transform; }
};

// A list of plug-in references, each with an out name kept as a pointer
// (null or the text given with it, not copied). Is its own settable
// interface (EXT_SETTABLE_PARAM): setUserObject replaces an existing entry.
class DefPluginListParam : public DefListParamBase, public LumoSettableParamInterface {
public:
  explicit DefPluginListParam(const char *name) : DefListParamBase(name), plugins_(100), outNames_(100) {}

  // Exactly n entries, every plug-in and out name null.
  void setCount(int n);
  // Sets entry index when it exists; any index at or past the end appends
  // one entry at the end instead; a negative index changes nothing.
  void setPlugin(int index, PluginBase *plugin, const char *outName = nullptr);
  void addPlugin(PluginBase *plugin, const char *outName = nullptr);
  // Room for exactly n entries, and no entries.
  void reserve(int n);

  int getCount(double) override { return level_ != 0 ? -1 : plugins_.count(); }
  // Entry index; outName, when not null, receives its out name. Outside the
  // entries: null, and outName is not written.
  PluginBase *getObject(int index, double, const char **outName = nullptr) override;
  LumoParameterType getType(int, double) override { return paramtype_object; }
  PluginInterface *newInterface(uint64_t id) override;

  PluginBase *getPlugin() override { return this; }
  void release() override {}
  void setUserObject(PluginBase *plugin, int index, double) override;

private:
  Table<PluginBase *> plugins_;
  Table<const char *> outNames_;
};

// A list of texts, each a shared copy. Unlike the other lists it keeps its
// own copy of its name.
class DefStringListParam : public LumoPluginParameter {
public:
  explicit DefStringListParam(const char *name) : name_(name ? name : ""), strings_(100) {}
  DefStringListParam(const DefStringListParam &) = delete;
  DefStringListParam &operator=(const DefStringListParam &) = delete;

  // Appends a copy of text; a null text appends a null element.
  void addString(const char *text) { strings_.append(StringElement(text)); }

  const char *getName() override { return name_.c_str(); }
  int getCount(double) override { return level_ != 0 ? -1 : strings_.count(); }
  int openList(int) override {
    level_++;
    return 0;
  }
  void closeList(int) override { level_--; }
  // Element i (null for a null element); null outside the list.
  const char *getString(int i, double) override { return i >= 0 && i < strings_.count() ? strings_[i].get() : nullptr; }
  LumoParameterType getType(int, double) override { return level_ == 0 ? paramtype_string : paramtype_unspecified; }

private:
  std::string name_;
  Table<StringElement> strings_;
  int level_ = 0;
};

} // namespace LUtils
