// Reads one call of the system utilities per line and prints the result, so
// that Python can check them. Fields are tab-separated; texts travel as hex
// ("-" for a null text, "=" for an empty one) and results come back as hex.
#include "utils/system/heap_check.h"
#include "utils/system/number_text.h"
#include "utils/system/path_names.h"
#include "utils/system/program_info.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace LUtils;

namespace {

// Turns each input line into one call and one line of hex output, so a script can feed calls
// through a pipe and compare answers. The main loop splits a line at its tabs, the first field
// picks the branch in run(), and the remaining fields are that command's arguments. Functions that
// take a buffer size write into a guarded buffer, and a write past the size is reported as
// "overrun" instead of the result. Numbers are parsed without catching exceptions, so a malformed
// one ends the program.
std::string fromHex(const std::string &h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(char(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

std::string toHex(const std::string &s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give an index of 8 to 15: 0xE9 becomes "e9".
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

std::vector<std::string> split(const std::string &line) {
  std::vector<std::string> f;
  // An empty field between tabs is kept, but one after the last tab is lost, so an empty text
  // needs its "=" mark.
  std::stringstream ss(line);
  std::string item;
  while (std::getline(ss, item, '\t')) f.push_back(item);
  return f;
}

// Output buffers carry a guard zone so that a write past `size` shows.
struct Guarded {
  // A size of zero or less leaves only the 16 guard bytes, so that any changed byte counts as an
  // overrun.
  explicit Guarded(int size) : bytes(size_t(size > 0 ? size : 0) + 16, char(0x5A)) {}
  char *data() { return bytes.data(); }
  bool intact(int size) const {
    for (size_t i = size_t(size > 0 ? size : 0); i < bytes.size(); ++i)
      if (bytes[i] != char(0x5A)) return false;
    return true;
  }
  std::vector<char> bytes;
};

std::string run(const std::vector<std::string> &f) {
  const std::string &cmd = f[0];
  char buf[128];
  if (cmd == "base64" || cmd == "base32") {
    const int base = std::stoi(f[2]);
    const int size = std::stoi(f[3]);
    Guarded out(size);
    if (cmd == "base64") int64ToTextBase(std::stoll(f[1]), out.data(), base, unsigned(size));
    else int32ToTextBase(int32_t(std::stol(f[1])), out.data(), base, size);
    if (!out.intact(size)) return "overrun";
    // With no room there is no terminator either, so the buffer must not be read as text.
    return size > 0 ? std::string(out.data()) : std::string();
  }
  if (cmd == "dec64") return int64ToText(std::stoll(f[1]), buf);
  if (cmd == "udec64") return uint64ToText(std::stoull(f[1]), buf);
  if (cmd == "parse64" || cmd == "parse32") {
    const std::string text = fromHex(f[1]);
    // Both marks are single characters and decode to an empty string, so null has to be told from
    // empty by the raw field.
    const char *p = f[1] == "-" ? nullptr : text.c_str();
    return std::to_string(cmd == "parse64" ? textToInt64(p) : int64_t(textToInt32(p)));
  }
  if (cmd == "elapsed") return formatElapsedTime(std::stoi(f[1]), buf);
  if (cmd == "frame" || cmd == "insert") {
    const std::string a = fromHex(f[1]);
    const int size = std::stoi(f[3]);
    const bool addDot = f[4] == "1";
    Guarded out(size);
    if (cmd == "frame")
      fillFramePattern(f[1] == "-" ? nullptr : a.c_str(), std::stoi(f[2]), std::stoi(f[5]), out.data(), size, addDot);
    else insertBeforeExtension(a.c_str(), fromHex(f[2]).c_str(), out.data(), size, addDot);
    if (!out.intact(size)) return "overrun";
    return size > 0 ? std::string(out.data()) : std::string();
  }
  if (cmd == "collapse") {
    std::string s = fromHex(f[1]);
    collapseSeparators(&s[0]);
    // The text shrinks in place while the string keeps its old length; going through c_str() cuts
    // the result at the new terminator.
    return s.c_str();
  }
  if (cmd == "ident") {
    const std::string s = fromHex(f[1]);
    // Room for as many characters as the source has, plus the zero.
    std::vector<char> out(s.size() + 1);
    const int n = makeIdentifier(s.c_str(), out.data());
    return std::to_string(n) + ":" + out.data();
  }
  if (cmd == "progpath" || cmd == "progfolder") {
    const int size = std::stoi(f[1]);
    Guarded out(size);
    const int r = cmd == "progpath" ? getProgramPath(out.data(), size) : getProgramFolder(out.data(), size);
    if (!out.intact(size)) return "overrun";
    return std::to_string(r) + ":" + (size > 0 ? out.data() : "");
  }
  if (cmd == "cmdline") return getCommandLine();
  if (cmd == "osversion") {
    char own[kOSVersionTextSize];
    formatOSVersion(own);
    return std::string(getOSVersionText()) + "|" + own;
  }
  if (cmd == "alloc") {
    void *p = allocArray(std::stoull(f[1]), std::stoull(f[2]));
    // Noted before the block is freed; the free runs for a null result too.
    const bool ok = p != nullptr;
    freeMemory(p);
    return ok ? "block" : "null";
  }
  if (cmd == "heap") return std::to_string(checkHeap());
  return "unknown command";
}

} // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    // An empty line would split into no fields, and run() reads the first one unconditionally.
    if (line.empty()) continue;
    std::cout << toHex(run(split(line))) << "\n";
  }
  return 0;
}
