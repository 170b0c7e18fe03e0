// Strict UTF-8 codec between bytes and wide (UTF-32) text. Rejects overlong
// forms, surrogate code points and values above U+10FFFF in both directions.
#pragma once

#include <string>

namespace TmkLumoCore {

// Decodes bytes as strict UTF-8; false (out untouched) on any invalid sequence.
bool DecodeUtf8Strict(const std::string &bytes, std::wstring &out);

// Encodes wide text as UTF-8; false (out untouched) when the text holds a
// surrogate or a value that is no Unicode code point.
bool EncodeUtf8Strict(const std::wstring &text, std::string &out);

// Appends the UTF-8 bytes of one valid code point.
void AppendUtf8(char32_t cp, std::string &out);

} // namespace TmkLumoCore
