// Integer and elapsed-time text conversions.
#include "utils/system/number_text.h"

#include "utils/messages/locale_scope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace LUtils {

namespace {

// Converts integers to digits and back by plain arithmetic; only the elapsed time goes through
// snprintf. Digits come from repeated division, lowest first, and are reversed in place. The
// public functions are thin calls into shared helpers, with templates serving both the 32- and
// 64-bit forms.
const char kDigits[] = "0123456789ABCDEF";

char *writeDecimal(uint64_t v, char *out) {
  char *p = out;
  // The test comes last so that zero still yields one digit.
  do {
    *p++ = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  *p = '\0';
  std::reverse(out, p);
  return out;
}

// Shared by the 64- and 32-bit forms: the digits come out least significant
// first and are reversed at the end, the sign (base 10 only) last of all.
template <typename T> char *toTextBase(T value, char *buf, int base, int64_t size) {
  if (buf == nullptr || size <= 0) return buf;
  if (base < 2 || base > 16) {
    buf[0] = '\0';
    return buf;
  }
  // Noted now, because the loop divides value down to 0.
  const bool negative = value < 0;
  int64_t n = 0;
  while (value != 0 && n < size - 1) {
    T digit = value % base;
    // A negative value is never negated as a whole, since the lowest one has no positive
    // counterpart. Its remainders are negative instead: -37 gives -7 and -3, stored as "73", then
    // "73-", and reversed to "-37".
    buf[n++] = kDigits[digit < 0 ? -digit : digit];
    value /= base;
  }
  if (negative && base == 10 && n < size - 1) buf[n++] = '-';
  std::reverse(buf, buf + n);
  buf[n] = '\0';
  return buf;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Accumulates in the unsigned type so that overlong texts wrap instead of
// overflowing a signed value.
template <typename U> U parseDigits(const char *text) {
  if (text == nullptr) return 0;
  while (isBlank(*text)) ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  U v = 0;
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') return 0;
    // In 32 bits "4294967297" wraps to 1.
    v = v * 10u + U(*text - '0');
  }
  return negative ? U(0u - v) : v;
}

} // namespace

char *uint64ToText(uint64_t v, char *buf) { return writeDecimal(v, buf); }

char *int64ToText(int64_t v, char *buf) {
  if (v >= 0) return writeDecimal(uint64_t(v), buf);
  buf[0] = '-';
  // Negating in the unsigned type also works for the lowest int64_t, whose magnitude doesn't fit
  // the signed type.
  writeDecimal(0u - uint64_t(v), buf + 1);
  return buf;
}

char *int64ToTextBase(int64_t value, char *buf, int base, unsigned size) {
  return toTextBase<int64_t>(value, buf, base, int64_t(size));
}

char *int32ToTextBase(int32_t value, char *buf, int base, int size) {
  return toTextBase<int32_t>(value, buf, base, int64_t(size));
}

int64_t textToInt64(const char *text) { return int64_t(parseDigits<uint64_t>(text)); }

int32_t textToInt32(const char *text) { return int32_t(parseDigits<uint32_t>(text)); }

char *formatElapsedTime(int milliseconds, char *buf) {
  const float s = float(milliseconds) * 0.001f;
  // 3725500 ms is 3725.5 s: 1 hour, 62 minutes less a full 60, and 5.5 seconds, written "1h 2m
  // 5.5s".
  const int hours = int(std::floor(s / 3600.0f));
  const int minutes = int(std::floor(std::fmod(s / 60.0f, 60.0f)));
  const float seconds = std::fmod(s, 60.0f);
  // Must live until snprintf is done, as the locale decides the decimal point.
  CLocaleScope classic;
  std::snprintf(buf, 40, "%ih %im %.1fs", hours, minutes, double(seconds));
  return buf;
}

} // namespace LUtils
