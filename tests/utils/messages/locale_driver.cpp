// Driver for the Python tests: takes the locale from the environment, then
// prints a number through the C library and through each of the utility
// library's formatters, one per line.
#include <clocale>
#include <cstdio>
#include <string>

#include "tests/support/recording_progress.h"
#include "utils/containers/string_ops.h"
#include "utils/messages/debug.h"
#include "utils/messages/error_code.h"

using namespace LUtils;

int main() {
  if (!std::setlocale(LC_ALL, "")) return 3;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", 1.5);
  std::printf("libc %s\n", buf);
  safeSnprintf(buf, sizeof buf, "%.2f", 1.5);
  std::printf("safeSnprintf %s\n", buf);
  {
    DebugCapture capture;
    debugPrintf("%.2f", 1.5);
    std::printf("debugPrintf %s\n", capture.text().c_str());
  }
  RecordingProgress progress;
  progress.msgInfo("%.2f", 1.5);
  std::printf("msgInfo %s\n", progress.messages.at(0).text.c_str());
  ErrorCode error(nullptr, 1, "%.2f", 1.5);
  error.getText(buf, sizeof buf);
  std::printf("ErrorCode %s\n", buf);
  // The process locale itself is left alone.
  std::snprintf(buf, sizeof buf, "%.2f", 1.5);
  std::printf("libc %s\n", buf);
  return 0;
}
