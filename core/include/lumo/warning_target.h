// The warnings of code that has no progress callback at hand (a parameter
// value refused as it enters a plug-in): where they go on the calling thread.
// The core keeps the one target of the process: plug-ins and front ends that
// carry their own copy of the utility library reach it through these calls.
#pragma once

namespace LUtils {

class ProgressCallback;

// While it lives, the calling thread's warnings go to progress (null: to
// standard error); the target before it comes back at its end. A renderer
// sets one around every step it drives its plug-ins through.
class WarningTarget {
public:
  explicit WarningTarget(ProgressCallback *progress);
  ~WarningTarget();
  WarningTarget(const WarningTarget &) = delete;
  WarningTarget &operator=(const WarningTarget &) = delete;

private:
  ProgressCallback *previous;
};

// One line of warning (no newline) to the calling thread's target: the
// progress callback's msgWarning, else standard error ("warning: " first).
void warn(const char *text);

} // namespace LUtils
