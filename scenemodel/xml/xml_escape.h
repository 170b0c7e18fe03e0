// Escaping of scene texts for XML asset documents.
#pragma once

#include <string>

namespace TmkLumoCore {

// Replaces the five markup characters by their entities (&quot; &amp; &apos;
// &lt; &gt;) and every character XML 1.0 cannot hold (C0 controls other than
// tab, line feed and carriage return, surrogates, U+FFFE, U+FFFF and values
// above U+10FFFF) by U+FFFD. Every other character is copied unchanged.
std::wstring EscapeXML(const std::wstring &text);

} // namespace TmkLumoCore
