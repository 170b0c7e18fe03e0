// XML escaping over whole code points.
#include "scenemodel/xml/xml_escape.h"

namespace TmkLumoCore {

namespace {

bool IsXmlChar(char32_t c) {
  if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFE || c == 0xFFFF) return false;
  return c <= 0x10FFFF;
}

} // namespace

std::wstring EscapeXML(const std::wstring &text) {
  std::wstring out;
  // The reserve is only a starting guess, since an entity is longer than the character it
  // replaces.
  out.reserve(text.size());
  // Each wchar_t is taken as one whole code point, which needs a 32-bit wchar_t. With 16-bit
  // units, both halves of a surrogate pair would turn into U+FFFD.
  for (wchar_t w : text) {
    const char32_t c = static_cast<char32_t>(w);
    switch (c) {
    case U'"': out += L"&quot;"; break;
    case U'&': out += L"&amp;"; break;
    case U'\'': out += L"&apos;"; break;
    case U'<': out += L"&lt;"; break;
    case U'>': out += L"&gt;"; break;
    default: out.push_back(IsXmlChar(c) ? w : static_cast<wchar_t>(0xFFFD)); break;
    }
  }
  return out;
}

} // namespace TmkLumoCore
