// Comparison of narrow texts that folds ASCII letters only, whatever the
// process locale, as names of channels and plug-ins are compared.
#pragma once

namespace LUtils {

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// True when a and b are equal ignoring the case of ASCII letters; a null text
// equals only another null text.
inline bool equalsNoCase(const char *a, const char *b) {
  if (!a || !b)
    return a == b;
  for (; asciiLower(*a) == asciiLower(*b); ++a, ++b)
    if (*a == '\0')
      return true;
  return false;
}

} // namespace LUtils
