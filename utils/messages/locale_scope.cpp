// CLocaleScope: a per-thread switch to the classic "C" locale.
#include "utils/messages/locale_scope.h"

namespace LUtils {

namespace {
locale_t classicLocale() {
  // Created once and kept for the life of the process.
  static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}
} // namespace

CLocaleScope::CLocaleScope() {
  locale_t c = classicLocale();
  previous = c ? uselocale(c) : locale_t(0);
}

CLocaleScope::~CLocaleScope() {
  if (previous) uselocale(previous);
}

} // namespace LUtils
