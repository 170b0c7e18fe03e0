// DebugTrace: printf-style trace lines of the Ruby extension, sent to the
// utility library's debug sink (silent unless a sink is installed).
#pragma once

namespace TmkLumoCore {

// Keeps at most 511 characters of the formatted text. Text from a scene or a
// caller goes in as a "%s" argument, never as the format.
void DebugTrace(const char *format, ...) __attribute__((format(printf, 1, 2)));

} // namespace TmkLumoCore
