// System error texts from strerror_r.
#include "scenemodel/text/system_text.h"

#include <cerrno>
#include <cstring>

#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

namespace {

// strerror_r has two signatures; these overloads take either result.
[[maybe_unused]] const char *MessageOf(int result, const char *buffer) { return result == 0 ? buffer : ""; }
[[maybe_unused]] const char *MessageOf(const char *result, const char *) { return result ? result : ""; }

} // namespace

std::wstring FormatSystemMessage(int code) {
  char buffer[256] = {0};
  return Utf8OrAnsiToWide(MessageOf(strerror_r(code, buffer, sizeof buffer), buffer));
}

std::wstring LastErrorMessage() { return FormatSystemMessage(errno); }

const std::wstring &EmptyWideString() {
  static const std::wstring empty;
  return empty;
}

} // namespace TmkLumoCore
