// Program path, command line and system version text from /proc and uname.
#include "utils/system/program_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include <sys/utsname.h>
#include <unistd.h>

namespace LUtils {

namespace {

// Reads facts about the process and system from /proc and uname. The two path functions follow the
// link afresh on each call and pass the result through copyOut, giving 0 and an empty text when it
// can't be read. The command line and the version text are built once, under a once_flag, into
// static storage, so the returned pointers stay usable and simultaneous first callers get the same
// finished text.
std::string readProgramPath() {
  std::string path(4096, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", &path[0], path.size());
    if (n < 0) return std::string();
    // readlink neither terminates its result nor reports a cut, so a completely filled buffer may
    // be a shortened path and is tried again at twice the size.
    if (size_t(n) < path.size()) {
      path.resize(size_t(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

int copyOut(const std::string &text, char *buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // A text that is too long is cut to size - 1 bytes and still counts as success.
  const size_t n = std::min(text.size(), size_t(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return 1;
}

} // namespace

int getProgramPath(char *buffer, int size) {
  const std::string path = readProgramPath();
  if (path.empty()) {
    copyOut(path, buffer, size);
    return 0;
  }
  return copyOut(path, buffer, size);
}

int getProgramFolder(char *buffer, int size) {
  std::string path = readProgramPath();
  if (path.empty()) {
    copyOut(path, buffer, size);
    return 0;
  }
  const size_t sep = path.find_last_of("/\\");
  // The separator stays: "/opt/app/tool" gives "/opt/app/".
  path.resize(sep == std::string::npos ? 0 : sep + 1);
  return copyOut(path, buffer, size);
}

const char *getCommandLine() {
  static std::once_flag once;
  static std::string line;
  std::call_once(once, [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Arguments are separated and ended by zero bytes.
    if (!raw.empty() && raw.back() == '\0') raw.pop_back();
    // Left in place, the zero bytes would end the C string after the first argument.
    for (char &c : raw)
      if (c == '\0') c = ' ';
    line = raw;
  });
  return line.c_str();
}

void formatOSVersion(char *buffer) {
  if (buffer == nullptr) return;
  struct utsname u;
  // The buffer must hold kOSVersionTextSize bytes, as no size is passed in.
  if (uname(&u) == 0) std::snprintf(buffer, kOSVersionTextSize, "%s, version %s, %s", u.sysname, u.release, u.version);
  else std::snprintf(buffer, kOSVersionTextSize, "Generic Linux");
}

const char *getOSVersionText() {
  static std::once_flag once;
  static char text[kOSVersionTextSize];
  std::call_once(once, [] { formatOSVersion(text); });
  return text;
}

} // namespace LUtils
