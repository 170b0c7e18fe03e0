// Bounded C-text helpers with fixed truncation rules: copy, formatted print
// (always in the "C" locale) and pattern replacement.
#pragma once

#include <cstdarg>

namespace LUtils {

// Copies src until its end or size - 1 characters, then a zero. Returns the
// characters copied plus 1; with size <= 0 writes nothing and returns 0.
int copyString(char *dst, const char *src, int size);

// Formats into buf (last byte always zero) in the classic "C" locale. Returns
// the formatted length; -1 when the text was cut to size - 1 characters or
// formatting failed; 0, writing nothing, when size <= 0.
int safeSnprintf(char *buf, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
int safeVsnprintf(char *buf, int size, const char *format, va_list args);

// Copies src into dst (size bytes) replacing every occurrence of pattern by
// replacement; with dotBefore a '.' goes in front of a replacement that does
// not follow a '.' in src or start the text. Returns 1 when something was
// replaced or the output was cut, 0 otherwise (also for an empty pattern).
int replaceString(char *dst, int size, const char *src, const char *pattern, const char *replacement, bool dotBefore);

} // namespace LUtils
