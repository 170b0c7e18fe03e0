// The depth-dependent reads of a list of rows.
#include "utils/params/rows_param.h"

namespace LUtils {

// Stores rows in one table per element type and reads only the table that type_ selects. The
// constructor turns an unsupported type into paramtype_float, so the default branch of each switch
// means floats. openList notes the row at depth 0; element and view then reach it through open,
// which checks depth and range. A row added in another type is kept but neither counted nor read.
RowsParam::RowsParam(const char *name, LumoParameterType type) : name_(name), type_(type) {
  if (type_ != paramtype_int && type_ != paramtype_vector && type_ != paramtype_color) type_ = paramtype_float;
}

int RowsParam::rowCount() const {
  switch (type_) {
  case paramtype_int: return int(ints_.size());
  case paramtype_vector: return int(vectors_.size());
  case paramtype_color: return int(colors_.size());
  default: return int(floats_.size());
  }
}

template <class T> std::vector<T> *RowsParam::open(std::vector<std::vector<T>> &rows) {
  // Requiring depth 1 keeps a row index left from an earlier visit from being used after
  // closeList; the starting value -1 fails the range test.
  if (depth_ != 1 || openRow_ < 0 || openRow_ >= int(rows.size())) return nullptr;
  return &rows[size_t(openRow_)];
}

template <class T> T RowsParam::element(std::vector<std::vector<T>> &rows, int i) {
  std::vector<T> *row = open(rows);
  // The sign of i is tested before the cast, as -1 would become a huge size_t.
  return row && i >= 0 && i < int(row->size()) ? (*row)[size_t(i)] : T();
}

template <class T> RefList<T> RowsParam::view(std::vector<std::vector<T>> &rows) {
  RefList<T> list;
  if (std::vector<T> *row = open(rows)) list.wrap(row->data(), int(row->size()));
  return list;
}

int RowsParam::openList(int i) {
  if (depth_ == 0) openRow_ = i;
  return ++depth_;
}

void RowsParam::closeList(int) {
  // Stops at 0, so a surplus close cannot keep the next openList from selecting its row.
  if (depth_ > 0) depth_--;
}

int RowsParam::getCount(double) {
  if (depth_ == 0) return rowCount();
  if (depth_ != 1) return 0;
  switch (type_) {
  case paramtype_int: return open(ints_) ? int(open(ints_)->size()) : 0;
  case paramtype_vector: return open(vectors_) ? int(open(vectors_)->size()) : 0;
  case paramtype_color: return open(colors_) ? int(open(colors_)->size()) : 0;
  default: return open(floats_) ? int(open(floats_)->size()) : 0;
  }
}

LumoParameterType RowsParam::getType(int, double) {
  if (depth_ == 0) return paramtype_list;
  return depth_ == 1 ? type_ : paramtype_unspecified;
}

int RowsParam::getInt(int i, double) {
  // A float row is cut toward zero: 2.7 reads as 2 and -2.7 as -2.
  return type_ == paramtype_int ? element(ints_, i) : type_ == paramtype_float ? int(element(floats_, i)) : 0;
}

float RowsParam::getFloat(int i, double) {
  return type_ == paramtype_float ? element(floats_, i) : type_ == paramtype_int ? float(element(ints_, i)) : 0.0f;
}

// Goes through getFloat, so the result has float precision for both kinds of number row.
double RowsParam::getDouble(int i, double t) { return double(getFloat(i, t)); }

Vector RowsParam::getVector(int i, double) {
  return type_ == paramtype_vector ? element(vectors_, i) : Vector(0.0f, 0.0f, 0.0f);
}

Color RowsParam::getColor(int i, double) {
  return type_ == paramtype_color ? element(colors_, i) : Color(0.0f, 0.0f, 0.0f);
}

IntList RowsParam::getIntList(double) { return type_ == paramtype_int ? view(ints_) : IntList(); }
FloatList RowsParam::getFloatList(double) { return type_ == paramtype_float ? view(floats_) : FloatList(); }
VectorList RowsParam::getVectorList(double) { return type_ == paramtype_vector ? view(vectors_) : VectorList(); }
ColorList RowsParam::getColorList(double) { return type_ == paramtype_color ? view(colors_) : ColorList(); }

} // namespace LUtils
