// The check of a module name given by the host.
#include "bindings/rbpybridge/module_name.h"

namespace TmkLumoCore {

namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

} // namespace

bool IsDottedModuleName(const std::string &name) {
  bool partStart = true;
  for (const char c : name) {
    if (partStart) {
      if (!IsNameStart(c)) return false;
      partStart = false;
    } else if (c == '.') {
      partStart = true;
    } else if (!IsNameChar(c)) {
      return false;
    }
  }
  // Empty, or ending in a dot.
  return !partStart;
}

} // namespace TmkLumoCore
