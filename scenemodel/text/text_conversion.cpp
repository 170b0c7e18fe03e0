// Text conversions over the strict UTF-8 codec and the fixed ANSI code page.
#include "scenemodel/text/text_conversion.h"

#include "scenemodel/text/ansi_code_page.h"
#include "scenemodel/text/utf8.h"

namespace TmkLumoCore {

// Converts between wide and narrow text, with wide text as the common form: most narrow overloads
// decode first and then call their wide counterpart. Those overloads therefore also stop at the
// first zero byte, which ReplaceNonAscii, working on raw bytes, does not. UTF-8 output fails as a
// whole, while ANSI and ASCII output replace single characters.
std::wstring Utf8OrAnsiToWide(const std::string &narrow) {
  std::wstring out;
  ToWideString(narrow, out);
  return out;
}

void ToWideString(const std::string &narrow, std::wstring &out) {
  const std::string text = narrow.substr(0, narrow.find('\0'));
  std::wstring wide;
  // The choice covers the whole text: C3 A9 alone decodes to one character, but C3 A9 E9 is
  // invalid UTF-8, so all three bytes go through the code page and give three characters.
  if (DecodeUtf8Strict(text, wide)) {
    out.swap(wide);
    return;
  }
  // Every byte has a character in the code page, so this never fails.
  wide.clear();
  wide.reserve(text.size());
  for (char c : text) wide.push_back(AnsiByteToWide(static_cast<unsigned char>(c)));
  out.swap(wide);
}

std::string WideToUtf8(const std::wstring &wide) {
  std::string out;
  WideToUtf8(wide, out);
  return out;
}

void WideToUtf8(const std::wstring &wide, std::string &out) {
  // The encoder leaves out untouched on failure, so without the clear a caller would keep its old
  // text.
  if (!EncodeUtf8Strict(wide, out)) out.clear();
}

std::string WideToAnsi(const std::wstring &wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t c : wide) {
    unsigned char b;
    out.push_back(WideToAnsiByte(c, b) ? static_cast<char>(b) : '_');
  }
  return out;
}

std::string WideToAnsi(const std::string &narrow) { return WideToAnsi(Utf8OrAnsiToWide(narrow)); }

bool CanEncodeAnsi(const std::wstring &wide) {
  for (wchar_t c : wide) {
    unsigned char b;
    if (!WideToAnsiByte(c, b)) return false;
  }
  return true;
}

bool CanEncodeAnsi(const std::string &narrow) { return CanEncodeAnsi(Utf8OrAnsiToWide(narrow)); }

bool ReplaceNonAscii(const std::string &in, std::string &out) {
  bool clean = true;
  // Working on a copy lets in and out be the same string.
  std::string result = in;
  for (char &c : result) {
    if (static_cast<unsigned char>(c) >= 128) {
      c = '_';
      clean = false;
    }
  }
  out.swap(result);
  return clean;
}

bool IsPlainAscii(const std::wstring &wide) {
  // This must come first: WideToAnsi turns a character outside the code page into "_", which is
  // ASCII and would pass the test below.
  if (!CanEncodeAnsi(wide)) return false;
  std::string ascii;
  return ReplaceNonAscii(WideToAnsi(wide), ascii);
}

bool IsPlainAscii(const std::string &narrow) { return IsPlainAscii(Utf8OrAnsiToWide(narrow)); }

std::string ToPlainAscii(const std::wstring &wide) {
  std::string ascii;
  ReplaceNonAscii(WideToAnsi(wide), ascii);
  return ascii;
}

std::string ToPlainAscii(const std::string &narrow) { return ToPlainAscii(Utf8OrAnsiToWide(narrow)); }

bool IsDigitChar(wchar_t c) { return c >= L'0' && c <= L'9'; }

int CompareNoCase(const std::wstring &a, const std::wstring &b) {
  auto fold = [](wchar_t c) -> unsigned long {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    // Going through char32_t makes the order unsigned even where wchar_t is signed.
    return static_cast<unsigned long>(static_cast<char32_t>(c));
  };
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned long ca = fold(a[i]), cb = fold(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  // With an equal common part the shorter text sorts first: "ab" comes before "ABC".
  return a.size() < b.size() ? -1 : 1;
}

} // namespace TmkLumoCore
