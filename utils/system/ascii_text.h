// Comparison of narrow texts that folds ASCII letters only, whatever the
// process locale, as names of channels and plug-ins are compared.
#pragma once

namespace LUtils {

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// True when a and b are equal ignoring the case of ASCII letters; a null text
// equals only another null text.
inline bool equalsNoCase(const char *a, const char *b) {
  if (!a || !b) return a == b;
  for (; asciiLower(*a) == asciiLower(*b); ++a, ++b)
    if (*a == '\0') return true;
  return false;
}

// Orders texts as equalsNoCase compares them: byte order of the ASCII-folded
// texts (null first).
inline bool lessNoCase(const char *a, const char *b) {
  if (!a || !b) return !a && b;
  for (; *a && asciiLower(*a) == asciiLower(*b); ++a, ++b) {
  }
  return static_cast<unsigned char>(asciiLower(*a)) < static_cast<unsigned char>(asciiLower(*b));
}

// The ordering of lessNoCase, for ordered containers of texts.
struct LessNoCase {
  template <class S> bool operator()(const S &a, const S &b) const { return lessNoCase(textOf(a), textOf(b)); }

private:
  static const char *textOf(const char *s) { return s; }
  template <class S> static const char *textOf(const S &s) { return s.c_str(); }
};

} // namespace LUtils
