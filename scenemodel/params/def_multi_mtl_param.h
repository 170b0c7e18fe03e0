// DefMultiMtlParam: the scene model's multi-material list, entries of
// (material id, material) that the renderer core reads as a nested list.
//
// openList(i) on an empty stack makes entry i current and returns
// kTopHandle; closing with that handle leaves the entry. With one list open
// an entry reads as two parts: getInt(0) its id, getObject(1) its material;
// outside an entry getInt gives -1 and getObject null.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "utils/params/plugin_parameter.h"

namespace TmkLumoCore {

class DefMultiMtlParam : public LUtils::LumoPluginParameter {
public:
  static constexpr int kTopHandle = int(0xDEADBEEFu);

  explicit DefMultiMtlParam(const char *name);

  // False, adding nothing, for a null material or a negative id.
  bool add(LUtils::PluginBase *material, int id);
  size_t size() const { return entries_.size(); }

  const char *getName() override { return name_.c_str(); }
  // Empty stack: the entry count; one list open: 2; more: -1.
  int getCount(double time) override;
  int openList(int i) override;
  void closeList(int handle) override;
  int getInt(int i, double time) override;
  // Never writes outName.
  LUtils::PluginBase *getObject(int i, double time, const char **outName = nullptr) override;

private:
  bool entryValid() const { return current_ >= 0 && size_t(current_) < entries_.size(); }

  std::vector<std::pair<int, LUtils::PluginBase *>> entries_;
  std::vector<int> openLists_;
  std::string name_;
  int current_ = -1;
};

} // namespace TmkLumoCore
