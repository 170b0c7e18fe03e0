// LumoPluginParameter: the one interface through which the renderer core
// reads a plug-in parameter value, and the type codes it reports.
#pragma once

#include "utils/containers/ref_list.h"
#include "utils/math/math.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

// What getType reports. A list reports the type of its elements;
// paramtype_list is the answer for an element that is itself a list.
enum LumoParameterType {
  paramtype_int = 0,
  paramtype_float = 1,
  paramtype_double = 2,
  paramtype_bool = 3,
  paramtype_vector = 4,
  paramtype_color = 5,
  paramtype_acolor = 6,
  paramtype_matrix = 7,
  paramtype_transform = 8,
  paramtype_string = 9,
  paramtype_object = 10,
  paramtype_texture = 11,
  paramtype_list = 12,
  paramtype_texture_float = 13,
  paramtype_texture_int = 14,
  paramtype_texture_vector = 15,
  paramtype_texture_matrix = 16,
  paramtype_texture_transform = 17,
  paramtype_output_texture = 1000,
  paramtype_output_texture_float = 1001,
  paramtype_output_texture_int = 1002,
  paramtype_output_texture_vector = 1003,
  paramtype_output_texture_matrix = 1004,
  paramtype_output_texture_transform = 1005,
  paramtype_unspecified = 10000,
};

// The list values a parameter hands out: views into the parameter's own
// storage (no counter), valid until the parameter is changed or destroyed.
// The caller never frees their data.
using IntList = IntRefList;
using FloatList = FloatRefList;
using VectorList = VectorRefList;
using ColorList = ColorRefList;

// A parameter value as the core sees it. time is the moment of the read on
// the renderer's time scale (constants ignore it). getCount is -1 for a
// single value and the element count for a list, whose element getters then
// take the index 0 to count - 1; a single value ignores the index. openList
// and closeList step into and out of an element that is itself a list.
// Reads come from the core's render threads at the same time and change
// nothing; a nested list is entered by one reader at a time. The virtual
// operations keep this order: separately built code calls them by position.
// Every operation but getName has a neutral default (0, zero values, null,
// empty lists, paramtype_unspecified).
class LumoPluginParameter : public PluginBase {
public:
  virtual const char *getName() = 0;
  virtual int getCount(double) { return -1; }
  // Returns a handle for closeList.
  virtual int openList(int) { return 0; }
  virtual void closeList(int) {}
  virtual int getInt(int, double) { return 0; }
  virtual float getFloat(int, double) { return 0.0f; }
  virtual double getDouble(int, double) { return 0.0; }
  virtual int getBool(int, double) { return 0; }
  virtual Vector getVector(int, double) { return Vector(0.0f, 0.0f, 0.0f); }
  virtual Color getColor(int, double) { return Color(0.0f, 0.0f, 0.0f); }
  virtual AColor getAColor(int, double) { return AColor(0.0f, 0.0f, 0.0f, 0.0f); }
  virtual Matrix getMatrix(int, double) { return Matrix(0); }
  virtual Transform getTransform(int, double) { return Transform(0); }
  virtual const char *getString(int, double) { return nullptr; }
  // A plug-in reference; when outName is not null it receives the text
  // stored with the reference (classes that store none leave it untouched).
  virtual PluginBase *getObject(int, double, const char **outName = nullptr) {
    (void)outName;
    return nullptr;
  }
  virtual IntList getIntList(double) { return IntList(); }
  virtual FloatList getFloatList(double) { return FloatList(); }
  virtual VectorList getVectorList(double) { return VectorList(); }
  virtual ColorList getColorList(double) { return ColorList(); }
  virtual LumoParameterType getType(int, double) { return paramtype_unspecified; }
};

} // namespace LUtils
