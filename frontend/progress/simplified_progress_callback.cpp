// Message formatting and buffered progress of the front end's callbacks.
#include "frontend/progress/simplified_progress_callback.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace TmkLumoCore {

namespace {

// Turns printf-style messages into single indented lines and thins out progress reports. DumpMsg
// prints a message into a fixed stack buffer and hands it to the subclass's WriteLine; the stream
// variant puts MakeIndent's tabs in front of FormatLine's result and flushes. The buffered variant
// compares new progress with the last value it reported.
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

void SimplifiedProgressCallback::DumpMsg(int, int, const char *format, ...) {
  char buffer[1024];
  std::memset(buffer, 0, sizeof buffer);
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", ap);
  va_end(ap);
  // Cut at 1,023 characters whatever the formatter reported.
  if (n < 0) buffer[0] = '\0';
  buffer[sizeof buffer - 1] = '\0';
  WriteLine(buffer);
}

std::string SimplifiedProgressCallback::MakeIndent() { return indent > 0 ? std::string(size_t(indent), '\t') : ""; }

std::string SimplifiedProgressCallback::FormatLine(const char *text) {
  if (!text || !*text) return "";
  const size_t len = std::strlen(text);
  size_t first = 0;
  while (first < len && isSpace(static_cast<unsigned char>(text[first]))) ++first;
  if (first == len) return "";
  // One character of leading white space survives: "\n\n  hi" has first = 4, is copied from index
  // 3 and ends up as " hi" plus the line feed.
  std::string line(text + (first > 0 ? first - 1 : 0), text + len);
  for (char &c : line)
    if (c == '\n' || c == '\r') c = ' ';
  line += '\n';
  return line;
}

void OStreamProgressCallback::WriteLine(const char *text) {
  if (!stream) return;
  *stream << MakeIndent() << FormatLine(text);
  stream->flush();
}

int BufferedUIProgressCallback::SetTotal(int n) {
  total = n;
  step = float(n) * 0.05f;
  lastReported = 0;
  OnProgressTotalChanged(n);
  return n;
}

int BufferedUIProgressCallback::SetProgress(int n) {
  progress = n;
  // With a total of 200 the step is 10, so after a report at 40 the next comes at 50. The second
  // test lets the final value through when less than a step remains.
  if (step <= float(n - lastReported) || n == total) {
    OnProgressUpdate(n);
    lastReported = n;
  }
  return n;
}

} // namespace TmkLumoCore
