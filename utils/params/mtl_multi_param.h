// DefMtlMultiParam: the multi-material list, entries of (material id,
// material) that the renderer core reads as a nested list.
#pragma once

#include "utils/containers/table.h"
#include "utils/params/def_params.h"

namespace LUtils {

// Entry k is (ids k, materials k); the list has as many entries as the
// materials table. The owner fills both tables directly; an entry without an
// id reads the id 0. The core enters entry k with openList(k) (result 1) and
// reads part 0 with getInt(0) and part 1 with getObject(1):
//
//   depth 0: getCount = entries, getType = paramtype_list
//   depth 1: getCount = 2, getType = paramtype_list, getInt(0), getObject(1)
//   depth 2: getCount = -1, getType(i) 0: int, 1: object
//   deeper:  getCount = -1, getType = paramtype_unspecified
//
// One reader at a time; the materials are not owned.
class DefMtlMultiParam : public DefParamBase {
public:
  explicit DefMtlMultiParam(const char *name) : DefParamBase(name) {}

  Table<int> ids{100};
  Table<PluginBase *> materials{100};

  // Returns 1 when it entered an entry (depth 0), else 0.
  int openList(int i) override;
  void closeList(int) override { depth_--; }
  int getCount(double) override;
  LumoParameterType getType(int i, double) override;
  int getInt(int i, double) override;
  // Never writes outName.
  PluginBase *getObject(int i, double, const char **outName = nullptr) override;

private:
  bool entryOpen() const { return depth_ == 1 && openIndex_ >= 0 && openIndex_ < materials.count(); }

  int openIndex_ = 0;
  int depth_ = 0;
};

} // namespace LUtils
