// DefPluginPairListParam: a list of named plug-in references. The core reads
// each pair as a list of two parts: getString(0) the name, getObject(1) the
// plug-in.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "utils/params/plugin_parameter.h"

namespace TmkLumoCore {

// Owns the names, not the plug-ins. One reader at a time.
class DefPluginPairListParam : public LUtils::LumoPluginParameter {
public:
  using Pair = std::pair<std::string, LUtils::PluginBase *>;

  explicit DefPluginPairListParam(const char *name);

  void add(const std::string &name, LUtils::PluginBase *plugin);
  // The plug-in of the first pair whose name matches ignoring ASCII case.
  LUtils::PluginBase *find(const std::string &name) const;
  // Pair i, or null outside the list.
  const Pair *get(int i) const;
  size_t size() const { return pairs_.size(); }

  const char *getName() override { return name_.c_str(); }
  // Level 0: the pair count; level 1: 2; deeper: -1.
  int getCount(double time) override;
  // At level 0 opens pair i and returns 1; otherwise 0.
  int openList(int i) override;
  void closeList(int handle) override;
  const char *getString(int i, double time) override;
  // Never writes outName.
  LUtils::PluginBase *getObject(int i, double time, const char **outName = nullptr) override;
  LUtils::LumoParameterType getType(int i, double time) override;

private:
  bool pairOpen() const { return level_ == 1 && openIndex_ >= 0 && size_t(openIndex_) < pairs_.size(); }

  std::string name_;
  std::vector<Pair> pairs_;
  int level_ = 0;
  int openIndex_ = 0;
};

} // namespace TmkLumoCore
