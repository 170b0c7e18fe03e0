// debugPrintf and the process's debug sink (silent until one is installed).
#include "utils/messages/debug.h"

#include <cstdarg>
#include <mutex>

#include "utils/containers/string_ops.h"
#include "utils/messages/message_format.h"

namespace LUtils {

namespace {
// Passes text to one process-wide sink, a function and its user pointer that change together under
// one lock. debugPrintf formats into a stack buffer before taking the lock, then debugOutput calls
// the sink with the lock held. DebugCapture installs itself as the sink and puts the previous one
// back when destroyed, so nested captures must end in reverse order of their creation.
std::recursive_mutex &sinkLock() {
  // Recursive: a sink may itself write debug output.
  static std::recursive_mutex m;
  return m;
}
DebugSink currentSink = nullptr;
void *currentUser = nullptr;
} // namespace

void debugOutput(const char *text) {
  std::lock_guard<std::recursive_mutex> lock(sinkLock());
  if (currentSink && text) currentSink(text, currentUser);
}

void debugPrintf(const char *format, ...) {
  char buf[kMessageBufferSize];
  va_list args;
  va_start(args, format);
  safeVsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  debugOutput(buf);
}

DebugSink setDebugSink(DebugSink sink, void *user, void **previousUser) {
  std::lock_guard<std::recursive_mutex> lock(sinkLock());
  DebugSink old = currentSink;
  if (previousUser) *previousUser = currentUser;
  currentSink = sink;
  currentUser = user;
  return old;
}

DebugCapture::DebugCapture() { previous = setDebugSink(&DebugCapture::collect, this, &previousUser); }

DebugCapture::~DebugCapture() { setDebugSink(previous, previousUser); }

void DebugCapture::collect(const char *text, void *user) { static_cast<DebugCapture *>(user)->captured += text; }

std::string DebugCapture::text() const {
  // Another thread may be in collect, which appends under this same lock, so the copy is made
  // while holding it.
  std::lock_guard<std::recursive_mutex> lock(sinkLock());
  return captured;
}

void DebugCapture::clear() {
  std::lock_guard<std::recursive_mutex> lock(sinkLock());
  captured.clear();
}

} // namespace LUtils
