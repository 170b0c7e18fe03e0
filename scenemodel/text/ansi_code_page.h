// The system's fixed single-byte "ANSI" code page, Windows-1252. Its five
// undefined bytes (81, 8D, 8F, 90, 9D) map to the code points of equal value,
// so every byte decodes and the mapping is a bijection on its 256 characters.
#pragma once

#include <string>

namespace TmkLumoCore {

// The character of one byte.
wchar_t AnsiByteToWide(unsigned char b);

// The byte of a character; false when the code page lacks the character.
bool WideToAnsiByte(wchar_t c, unsigned char &out);

} // namespace TmkLumoCore
