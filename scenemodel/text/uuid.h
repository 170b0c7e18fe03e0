// New random identifiers as text.
#pragma once

#include <string>

namespace TmkLumoCore {

// A new random (version 4) UUID as 36 characters: groups of 8, 4, 4, 4 and 12
// lower-case hexadecimal digits joined by "-", no braces. The bytes come from
// the kernel's generator (getrandom).
std::wstring NewUuidString();

} // namespace TmkLumoCore
