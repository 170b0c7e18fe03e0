// Windows-1252 tables: bytes 80-9F differ from Latin-1, the rest coincide.
#include "scenemodel/text/ansi_code_page.h"

namespace TmkLumoCore {

namespace {

// Maps single characters both ways through one table for bytes 80 to 9F; elsewhere byte and code
// point are equal. Encoding searches the same table that decoding indexes, so changing an entry
// changes both directions.
const char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

wchar_t AnsiByteToWide(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return static_cast<wchar_t>(kHighControls[b - 0x80]);
  return static_cast<wchar_t>(b);
}

bool WideToAnsiByte(wchar_t c, unsigned char &out) {
  char32_t cp = static_cast<char32_t>(c);
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out = static_cast<unsigned char>(cp);
    return true;
  }
  // U+0080 to U+009F also come here: U+0081 is found at index 1 and gives byte 81, but U+0080 is
  // absent, because byte 80 is the euro sign.
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == cp) {
      out = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

} // namespace TmkLumoCore
