// The calling thread's warning target.
#include "lumo/warning_target.h"

#include <cstdio>

#include "utils/messages/progress_callback.h"

namespace LUtils {

namespace {

// One per thread, so a target set on one thread doesn't receive another thread's warnings.
thread_local ProgressCallback *threadTarget = nullptr;

} // namespace

// Targets nest: each remembers the one it replaces, so they must end in reverse order on the
// thread that made them.
WarningTarget::WarningTarget(ProgressCallback *progress) : previous(threadTarget) { threadTarget = progress; }

WarningTarget::~WarningTarget() { threadTarget = previous; }

void warn(const char *text) {
  if (!text) return;
  // The text goes through "%s" so that a percent sign in it isn't read as a format.
  if (threadTarget) threadTarget->msgWarning("%s", text);
  else std::fprintf(stderr, "warning: %s\n", text);
}

} // namespace LUtils
