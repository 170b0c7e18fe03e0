// Strict UTF-8 decoding and encoding.
#include "scenemodel/text/utf8.h"

namespace TmkLumoCore {

namespace {

// Decodes and encodes UTF-8, with this one test deciding for both directions which values are code
// points. Both functions build their result aside and swap it in only at the end, which keeps the
// caller's text intact on failure. AppendUtf8 does no checking itself, so its callers must pass a
// valid code point.
bool IsCodePoint(char32_t cp) { return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

} // namespace

bool DecodeUtf8Strict(const std::string &bytes, std::wstring &out) {
  std::wstring result;
  result.reserve(bytes.size());
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    unsigned char b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      result.push_back(static_cast<wchar_t>(b0));
      ++i;
      continue;
    }
    int extra;
    char32_t cp;
    char32_t minimum;
    // The lead byte gives the number of continuation bytes, its own payload bits and the smallest
    // value that needs this length. A stray continuation byte (80 to BF) or a lead of F8 or more
    // matches no branch and fails.
    if ((b0 & 0xE0) == 0xC0) {
      extra = 1;
      cp = b0 & 0x1F;
      minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      extra = 2;
      cp = b0 & 0x0F;
      minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      extra = 3;
      cp = b0 & 0x07;
      minimum = 0x10000;
    } else return false;
    // n - i counts the lead byte too, so it must exceed extra; this keeps bytes[i + k] inside the
    // text.
    if (n - i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char b = static_cast<unsigned char>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 yields 0, below the minimum 0x80, and is rejected as overlong; ED A0 80 yields the
    // surrogate D800.
    if (cp < minimum || !IsCodePoint(cp)) return false;
    result.push_back(static_cast<wchar_t>(cp));
    i += extra + 1;
  }
  out.swap(result);
  return true;
}

void AppendUtf8(char32_t cp, std::string &out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // The euro sign U+20AC splits into 2, 02 and 2C, giving the bytes E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool EncodeUtf8Strict(const std::wstring &text, std::string &out) {
  std::string result;
  result.reserve(text.size());
  for (wchar_t w : text) {
    char32_t cp = static_cast<char32_t>(w);
    if (!IsCodePoint(cp)) return false;
    AppendUtf8(cp, result);
  }
  out.swap(result);
  return true;
}

} // namespace TmkLumoCore
