// Reading and keeping the distributed transport's settings.
#include "lumo/dr_settings.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

namespace LUtils {

namespace {
// Settings come from one of two places: a copy installed in this process, or a "name = value" file
// read anew on each request. currentDRSettings looks for the copy first and otherwise reads the
// file at drSettingsPath into a fresh LumoDRSettings, so a missing or bad line leaves that
// object's initial value. settingsMutex guards the copy alone; the file is read without it, into
// an object no other thread has.
std::mutex settingsMutex;
std::unique_ptr<LumoDRSettings> inProcess;

std::string trim(const std::string &s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Writes out only on success, so a refused number leaves the caller's value as it was.
bool parseNumber(const std::string &text, unsigned long long max, unsigned long long &out) {
  // strtoull accepts a minus sign and wraps, so "-1" would come back as the largest value.
  if (text.empty() || text[0] == '-') return false;
  errno = 0;
  char *end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // errno catches overflow, which the max test cannot when max is ~0ull; *end catches trailing
  // text, as in "500ms".
  if (errno || !end || *end || v > max) return false;
  out = v;
  return true;
}
// Serves only to tell a bad value from an unknown name. A key added to readDRSettings belongs here
// too, or its bad values are reported as an unknown setting.
bool knownKey(const std::string &key) {
  static const char *const kKeys[] = {"allow",
                                      "listen",
                                      "host",
                                      "port",
                                      "max_frame_bytes",
                                      "max_scene_bytes",
                                      "receive_timeout_ms",
                                      "min_receive_rate",
                                      "idle_timeout_ms",
                                      "max_connections_per_address",
                                      "slave_finish_timeout_ms"};
  for (const char *k : kKeys)
    if (key == k) return true;
  return false;
}
} // namespace

// A faulty line is noted and skipped, so the good lines are applied even when the result is false.
// A file that cannot be opened also gives false, but adds no fault.
bool readDRSettings(const char *path, LumoDRSettings &settings, std::vector<std::string> *faults) {
  std::ifstream in(path ? path : "");
  if (!in) return false;
  bool good = true, sawAllow = false;
  std::string line;
  int number = 0;
  const auto fault = [&](const std::string &what) {
    good = false;
    if (faults) faults->push_back(std::string(path) + ":" + std::to_string(number) + ": " + what);
  };
  while (std::getline(in, line)) {
    ++number;
    // '#' starts a comment anywhere in the line, so no value can contain one.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      fault("not a \"name = value\" line");
      continue;
    }
    // Only the first '=' splits: "host = a=b" gives the value "a=b".
    const std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    unsigned long long n = 0;
    if (key == "allow" && !value.empty()) {
      // The file's first allow line replaces the list passed in and later ones add to it; host
      // lines only add.
      if (!sawAllow) settings.allowedClients.clear();
      sawAllow = true;
      settings.allowedClients.push_back(value);
    } else if (key == "listen" && !value.empty()) {
      settings.listenAddress = value;
    } else if (key == "host" && !value.empty()) {
      settings.hosts.push_back(value);
    } else if (key == "port" && parseNumber(value, 65535ull, n) && n > 0) {
      // parseNumber has already held n to the setting's cap, so this narrowing cast and those
      // below lose nothing.
      settings.port = int(n);
    } else if (key == "max_frame_bytes" && parseNumber(value, 0xffffffffull, n) && n > 0) {
      settings.maxFrameBytes = uint32_t(n);
    } else if (key == "max_scene_bytes" && parseNumber(value, ~0ull, n) && n > 0) {
      settings.maxSceneBytes = n;
    } else if (key == "receive_timeout_ms" && parseNumber(value, 3600000ull, n) && n > 0) {
      settings.receiveTimeoutMs = int(n);
    } else if (key == "min_receive_rate" && parseNumber(value, 0xffffffffull, n) && n > 0) {
      settings.minReceiveRate = uint32_t(n);
    } else if (key == "idle_timeout_ms" && parseNumber(value, 86400000ull, n) && n > 0) {
      settings.idleTimeoutMs = int(n);
    } else if (key == "max_connections_per_address" && parseNumber(value, 1024ull, n) && n > 0) {
      settings.maxConnectionsPerAddress = int(n);
    } else if (key == "slave_finish_timeout_ms" && parseNumber(value, 86400000ull, n) && n > 0) {
      settings.slaveFinishTimeoutMs = int(n);
    } else if (knownKey(key)) {
      // Reached for a right name whose value is empty, not a number, zero or above its cap.
      fault("bad value \"" + value + "\" for " + key);
    } else {
      fault("unknown setting \"" + key + "\"");
    }
  }
  return good;
}

std::string drSettingsPath() {
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME.
  if (xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char *home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/lumo/distributed.conf";
}

LumoDRSettings currentDRSettings() {
  {
    std::lock_guard<std::mutex> lock(settingsMutex);
    // Copied while the lock is held, so a concurrent set or clear cannot free the object midway.
    if (inProcess) return *inProcess;
  }
  LumoDRSettings s;
  const std::string path = drSettingsPath();
  readDRSettings(path.c_str(), s);
  return s;
}

void setDRSettings(const LumoDRSettings &settings) {
  std::lock_guard<std::mutex> lock(settingsMutex);
  inProcess.reset(new LumoDRSettings(settings));
}

void clearDRSettings() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  inProcess.reset();
}

} // namespace LUtils
