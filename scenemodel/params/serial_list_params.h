// DefSerialVectorListParam and DefSerialIntListParam: list parameters that
// the renderer core reads like any list and that are stored as records.
//
// Record (version 0.1): the element count n, the element size e (12 for
// vectors, 4 for ints), a byte block of n * e bytes (vectors as x, y, z
// floats, ints as 32-bit values, little-endian) and the name.
#pragma once

#include <string>

#include "scenemodel/records/serializable.h"
#include "utils/params/list_params.h"

namespace TmkLumoCore {

class DefSerialVectorListParam : public LUtils::DefVectorListParam, public TormakSerializable {
public:
  static constexpr unsigned kElementSize = 12;

  // Keeps its own copy of the name.
  explicit DefSerialVectorListParam(const char *name);
  const char *getName() override { return name_.c_str(); }

  void append(const LUtils::Vector &v) { values_.append(v); }
  int count() const { return values_.count(); }
  const LUtils::Vector &at(int i) const { return values_[i]; }

  bool Serialize(QuickArchive &archive) override;
  // A record that does not hold exactly what it claims (version, element
  // size, block length, bytes left) fails and leaves the list as it was.
  bool Deserialize(QuickArchive &archive) override;

private:
  std::string name_;
};

class DefSerialIntListParam : public LUtils::DefIntListParam, public TormakSerializable {
public:
  static constexpr unsigned kElementSize = 4;

  explicit DefSerialIntListParam(const char *name);
  const char *getName() override { return name_.c_str(); }

  void append(int v) { values_.append(v); }
  int count() const { return values_.count(); }
  int at(int i) const { return values_[i]; }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;

private:
  std::string name_;
};

} // namespace TmkLumoCore
