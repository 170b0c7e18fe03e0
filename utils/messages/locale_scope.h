// CLocaleScope: runs the enclosed code of this thread in the classic "C"
// locale, whatever the process locale is, so numbers print with a '.'.
#pragma once

#include <clocale>
#include <locale.h>

namespace LUtils {

class CLocaleScope {
public:
  CLocaleScope();
  ~CLocaleScope();
  CLocaleScope(const CLocaleScope &) = delete;
  CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
  locale_t previous;
};

} // namespace LUtils
