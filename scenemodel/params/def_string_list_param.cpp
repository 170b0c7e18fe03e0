// The scene model's string list parameter.
#include "scenemodel/params/def_string_list_param.h"

#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

// Stores texts as UTF-8 and hands them out by index, with a level counter that getCount checks.
DefStringListParam::DefStringListParam(const char *name) : name_(name ? name : "") {}

DefStringListParam::DefStringListParam(const char *name, const std::vector<std::wstring> &texts)
    : DefStringListParam(name) {
  // The delegated constructor has already set the name, so only the texts remain to be converted
  // and appended.
  for (const std::wstring &t : texts) add(t);
}

void DefStringListParam::add(const std::wstring &text) { strings_.push_back(WideToUtf8(text)); }

int DefStringListParam::getCount(double) { return level_ != 0 ? -1 : int(strings_.size()); }

const char *DefStringListParam::getString(int i, double) {
  // A negative index is rejected before the cast to size_t.
  return i >= 0 && size_t(i) < strings_.size() ? strings_[size_t(i)].c_str() : nullptr;
}

} // namespace TmkLumoCore
