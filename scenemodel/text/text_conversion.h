// Conversions between wide text (UTF-32 std::wstring) and the narrow encodings
// the scene model meets: UTF-8 (archives, the host), the fixed ANSI code page
// Windows-1252 (texts written by older versions) and plain 7-bit ASCII.
// None of them throws; a failed conversion gives the empty text or false.
#pragma once

#include <string>

namespace TmkLumoCore {

// Strict UTF-8 when the bytes are valid UTF-8, else the ANSI code page. The
// input is taken up to its first zero byte.
std::wstring Utf8OrAnsiToWide(const std::string &narrow);
// The same into an output text, whose previous contents are replaced.
void ToWideString(const std::string &narrow, std::wstring &out);

// The UTF-8 form; empty when the text holds a surrogate or a value above U+10FFFF.
std::string WideToUtf8(const std::wstring &wide);
void WideToUtf8(const std::wstring &wide, std::string &out);

// The ANSI code-page form, each character the code page lacks as "_".
std::string WideToAnsi(const std::wstring &wide);
std::string WideToAnsi(const std::string &narrow);

// True when every character exists in the ANSI code page (true for "").
bool CanEncodeAnsi(const std::wstring &wide);
bool CanEncodeAnsi(const std::string &narrow);

// out = in with every byte of value 128 or more replaced by "_"; true when
// nothing was replaced.
bool ReplaceNonAscii(const std::string &in, std::string &out);

// True only for text made of 7-bit ASCII characters.
bool IsPlainAscii(const std::wstring &wide);
bool IsPlainAscii(const std::string &narrow);

// ASCII text with "_" for everything else.
std::string ToPlainAscii(const std::wstring &wide);
std::string ToPlainAscii(const std::string &narrow);

// The ASCII digits 0 to 9 only.
bool IsDigitChar(wchar_t c);

// Comparison that folds ASCII letters only; negative, 0 or positive.
int CompareNoCase(const std::wstring &a, const std::wstring &b);

} // namespace TmkLumoCore
