// TmkLumoCore::DefStringListParam: a list of texts, stored as UTF-8, that the
// renderer core reads as strings.
#pragma once

#include <string>
#include <vector>

#include "utils/params/plugin_parameter.h"

namespace TmkLumoCore {

// Owns its name and texts. getString pointers stay valid until the list is
// changed. One reader at a time.
class DefStringListParam : public LUtils::LumoPluginParameter {
public:
  explicit DefStringListParam(const char *name);
  // Appends each wide text as UTF-8, in order.
  DefStringListParam(const char *name, const std::vector<std::wstring> &texts);

  void add(const std::string &text) { strings_.push_back(text); }
  void add(const std::wstring &text);

  const char *getName() override { return name_.c_str(); }
  // -1 while a list is open, else the number of texts.
  int getCount(double time) override;
  int openList(int) override {
    ++level_;
    return 0;
  }
  void closeList(int) override { --level_; }
  // Text i, or null outside the list.
  const char *getString(int i, double time) override;
  LUtils::LumoParameterType getType(int, double) override { return LUtils::paramtype_string; }

private:
  std::string name_;
  std::vector<std::string> strings_;
  int level_ = 0;
};

} // namespace TmkLumoCore
