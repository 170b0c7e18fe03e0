// A global C++ locale whose numbers use a decimal comma and grouped
// thousands, for the tests that show the documents' numbers ignore it.
#pragma once

#include <locale>
#include <string>

struct CommaDecimalPunct : std::numpunct<wchar_t> {
  wchar_t do_decimal_point() const override { return L','; }
  wchar_t do_thousands_sep() const override { return L'.'; }
  std::string do_grouping() const override { return "\3"; }
};

// The comma locale is the global locale while this lives.
class GlobalCommaLocale {
public:
  GlobalCommaLocale() : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPunct))) {}
  ~GlobalCommaLocale() { std::locale::global(previous_); }
  GlobalCommaLocale(const GlobalCommaLocale &) = delete;
  GlobalCommaLocale &operator=(const GlobalCommaLocale &) = delete;

private:
  std::locale previous_;
};

// What make() gives while the comma locale is the global locale.
template <class F> auto UnderCommaLocale(F make) {
  GlobalCommaLocale comma;
  return make();
}
