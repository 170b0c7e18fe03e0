// RecordingProgress's bodies.
#include "tests/support/recording_progress.h"

#include <cstdarg>
#include <cstdio>

// Formats into a fixed 4096-byte buffer, so longer text is cut to 4095 characters. The unexpanded
// pattern is stored beside the result, so tests can match either.
void RecordingProgress::DumpMsg(int first, int level, const char *format, ...) {
  char buf[4096];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  messages.push_back({first, level, format, buf});
}

std::vector<std::string> RecordingProgress::at(int level) const {
  std::vector<std::string> out;
  for (const RecordedMessage &m : messages)
    if (m.level == level) out.push_back(m.text);
  return out;
}
