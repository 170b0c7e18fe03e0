// Texts of system error codes (errno values) and the empty text.
#pragma once

#include <string>

namespace TmkLumoCore {

// The system's message text for an errno code.
std::wstring FormatSystemMessage(int code);
// FormatSystemMessage of the calling thread's errno.
std::wstring LastErrorMessage();
const std::wstring &EmptyWideString();

} // namespace TmkLumoCore
