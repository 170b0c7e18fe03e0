// Copies of texts into fixed character buffers that the caller owns and sizes.
// Every copy is bounded by the buffer size (in characters of the buffer),
// always ends with a terminator when the size is above 0, and reports with
// false that the text did not fit whole.
#pragma once

#include <cstddef>
#include <string>

namespace TmkLumoCore {

// The UTF-8 form and a zero byte; a cut never splits a character's bytes.
bool WideToCharBuffer(const std::wstring &wide, char *buffer, size_t size);

// The bytes and a zero byte.
bool CopyToCharBuffer(const std::string &narrow, char *buffer, size_t size);

// The characters and a zero character.
bool CopyToWideBuffer(const std::wstring &wide, wchar_t *buffer, size_t size);

// The Utf8OrAnsiToWide form, padded with zero characters up to as many
// characters as the narrow text has bytes, then one more zero character (all
// within the buffer). False when the decoded text and its terminator did not fit.
bool DecodeToWideBuffer(const std::string &narrow, wchar_t *buffer, size_t size);

// At most n characters of text; a shorter text is padded with zero characters
// up to n, a text of n characters or more leaves the buffer unterminated.
void CopyWideChars(wchar_t *buffer, const wchar_t *text, int n);

} // namespace TmkLumoCore
