// DebugTrace: bounded formatting into the debug sink.
#include "bindings/ruby_scenexml/debug_trace.h"

#include <cstdarg>
#include <cstdio>

#include "utils/messages/debug.h"
#include "utils/messages/locale_scope.h"

namespace TmkLumoCore {

void DebugTrace(const char *format, ...) {
  char buffer[1024];
  // Numbers read the same whatever the process locale.
  LUtils::CLocaleScope classic;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  buffer[511] = '\0';
  LUtils::debugOutput(buffer);
}

} // namespace TmkLumoCore
