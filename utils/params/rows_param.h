// RowsParam: a nested list parameter whose entries are lists of one value
// type (a NURBS surface's rows of control points and of weights).
#pragma once

#include <vector>

#include "utils/math/math.h"
#include "utils/params/plugin_parameter.h"

namespace LUtils {

// A list of rows, each a list of integers, floats, vectors or colours (the
// element type, fixed when it is made). A reader enters row r with
// openList(r) and reads by depth:
//
//   depth 0: getCount = rows, getType = paramtype_list
//   depth 1: getCount = the row's length, getType = the element type, the
//            element getter of that type (getInt, getFloat and getDouble of
//            a number row read either kind of number) and the row as a list
//            (getIntList, getFloatList, getVectorList, getColorList)
//
// Everything else, and a row outside the list, reads as nothing (0, empty).
// One reader at a time: openList and closeList change the parameter itself.
// The name pointer is kept as given.
class RowsParam : public LumoPluginParameter {
public:
  // type: paramtype_int, paramtype_float, paramtype_vector or paramtype_color
  // (any other is taken as paramtype_float).
  RowsParam(const char *name, LumoParameterType type);
  RowsParam(const RowsParam &) = delete;
  RowsParam &operator=(const RowsParam &) = delete;

  // Appends a row; the one of the parameter's type counts.
  void addRow(const std::vector<int> &row) { ints_.push_back(row); }
  void addRow(const std::vector<float> &row) { floats_.push_back(row); }
  void addRow(const std::vector<Vector> &row) { vectors_.push_back(row); }
  void addRow(const std::vector<Color> &row) { colors_.push_back(row); }
  int rowCount() const;

  const char *getName() override { return name_; }
  int openList(int i) override;
  void closeList(int) override;
  int getCount(double) override;
  LumoParameterType getType(int i, double) override;
  int getInt(int i, double) override;
  float getFloat(int i, double) override;
  double getDouble(int i, double) override;
  Vector getVector(int i, double) override;
  Color getColor(int i, double) override;
  IntList getIntList(double) override;
  FloatList getFloatList(double) override;
  VectorList getVectorList(double) override;
  ColorList getColorList(double) override;

private:
  // The open row of the parameter's type when it is of type T, else null.
  template <class T> std::vector<T> *open(std::vector<std::vector<T>> &rows);
  template <class T> T element(std::vector<std::vector<T>> &rows, int i);
  template <class T> RefList<T> view(std::vector<std::vector<T>> &rows);

  const char *name_;
  LumoParameterType type_;
  std::vector<std::vector<int>> ints_;
  std::vector<std::vector<float>> floats_;
  std::vector<std::vector<Vector>> vectors_;
  std::vector<std::vector<Color>> colors_;
  int openRow_ = -1;
  int depth_ = 0;
};

} // namespace LUtils
