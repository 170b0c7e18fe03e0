// debugPrintf and the debug sink: one-line traces of the utility library
// ("[Class] text\n"). Silent unless a sink is installed; tests capture them.
#pragma once

#include <string>

namespace LUtils {

// Formats into 512 bytes (at most 511 characters, "C" locale) and writes the
// text to the debug sink as is; callers end their lines with "\n". Any thread.
void debugPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Writes text unchanged to the debug sink.
void debugOutput(const char *text);

// Receives every debug text. Called under the sink's lock, from any thread.
using DebugSink = void (*)(const char *text, void *user);
// Installs a sink (null: silent again) and returns the previous one.
DebugSink setDebugSink(DebugSink sink, void *user, void **previousUser = nullptr);

// Collects debug output while it lives, then restores the previous sink.
class DebugCapture {
public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture &) = delete;
  DebugCapture &operator=(const DebugCapture &) = delete;
  std::string text() const;
  void clear();

private:
  static void collect(const char *text, void *user);
  std::string captured;
  DebugSink previous;
  void *previousUser;
};

} // namespace LUtils
