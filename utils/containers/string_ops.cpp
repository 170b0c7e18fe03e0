// Bounded text copy, formatting and replacement.
#include "utils/containers/string_ops.h"

#include <cstdio>
#include <cstring>

#include "utils/messages/locale_scope.h"

namespace LUtils {

// Writes text into buffers of fixed size supplied by the caller, where size counts the closing
// zero: copying "abcdef" with size 4 stores "abc" and returns 4. safeSnprintf only packs its
// arguments for safeVsnprintf, and replaceString falls back on copyString when it has no pattern.
int copyString(char *dst, const char *src, int size) {
  if (size <= 0) return 0;
  int n = 0;
  if (src) {
    while (n < size - 1 && src[n]) {
      dst[n] = src[n];
      n++;
    }
  }
  dst[n] = 0;
  return n + 1;
}

int safeVsnprintf(char *buf, int size, const char *format, va_list args) {
  if (size <= 0) return 0;
  if (!format) {
    buf[0] = 0;
    return 0;
  }
  int n;
  {
    CLocaleScope c;
    n = vsnprintf(buf, size_t(size), format, args);
  }
  buf[size - 1] = 0;
  if (n < 0) {
    buf[0] = 0;
    return -1;
  }
  // n is the length the whole text needs without its zero: with size 8, 7 passes and 8 gives -1.
  return n >= size ? -1 : n;
}

int safeSnprintf(char *buf, int size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = safeVsnprintf(buf, size, format, args);
  va_end(args);
  return n;
}

int replaceString(char *dst, int size, const char *src, const char *pattern, const char *replacement, bool dotBefore) {
  size_t plen = pattern ? strlen(pattern) : 0;
  if (plen == 0) {
    copyString(dst, src, size);
    return 0;
  }
  if (size <= 0) return 0;
  if (!src) src = "";
  if (!replacement) replacement = "";
  int out = 0;
  bool replaced = false, cut = false;
  auto put = [&](char c) {
    // Set only when a further character arrives, so an exact fit is not a cut.
    if (out == size - 1) {
      cut = true;
      return;
    }
    dst[out++] = c;
  };
  size_t length = strlen(src);
  for (size_t i = 0; src[i] && !cut;) {
    if (length - i >= plen && strncmp(src + i, pattern, plen) == 0) {
      // Tests src, not the output: "aa" with "a" replaced by "b" becomes "b.b".
      if (dotBefore && i > 0 && src[i - 1] != '.') put('.');
      for (const char *r = replacement; *r && !cut; r++) put(*r);
      replaced = true;
      i += plen;
    } else {
      put(src[i]);
      i++;
    }
  }
  dst[out] = 0;
  return cut || replaced ? 1 : 0;
}

} // namespace LUtils
