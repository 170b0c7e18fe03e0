// Processor count: the affinity mask within the control group's CPU quota,
// taken from the system at load time.
#include "utils/threads/processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace LUtils {

namespace {

// Masks beyond this many processors are not asked for.
constexpr int kMaxMaskProcessors = 1 << 16;
// A line of /proc/self/cgroup or a quota file longer than this is not one.
constexpr int kMaxLine = 4096;

int onlineProcessors() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}

int affinityProcessors() {
  // The mask grows until it holds every processor the kernel knows of.
  for (int n = CPU_SETSIZE; n <= kMaxMaskProcessors; n *= 2) {
    cpu_set_t *set = CPU_ALLOC(size_t(n));
    if (!set) break;
    const size_t bytes = CPU_ALLOC_SIZE(size_t(n));
    CPU_ZERO_S(bytes, set);
    const int rc = sched_getaffinity(0, bytes, set);
    const int count = rc == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (rc == 0) return count > 0 ? count : onlineProcessors();
    if (errno != EINVAL) break;
  }
  return onlineProcessors();
}

// The first line of a small file, without its line feed; empty when it
// cannot be read.
std::string firstLine(const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "re");
  if (!f) return std::string();
  char line[kMaxLine];
  const bool got = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  if (!got) return std::string();
  line[std::strcspn(line, "\n")] = '\0';
  return line;
}

// Processors a quota of `quota` microseconds in every `period` allows, 0 for
// no limit.
int quotaProcessors(double quota, double period) {
  if (!(quota > 0.0) || !(period > 0.0)) return 0;
  const double n = std::ceil(quota / period);
  return n >= double(kMaxMaskProcessors) ? 0 : std::max(1, int(n));
}

// cpu.max holds "QUOTA PERIOD" or "max PERIOD".
int cpuMaxLimit(const std::string &folder) {
  const std::string text = firstLine(folder + "/cpu.max");
  double quota = 0.0, period = 0.0;
  if (text.empty() || text.compare(0, 3, "max") == 0) return 0;
  if (std::sscanf(text.c_str(), "%lf %lf", &quota, &period) != 2) return 0;
  return quotaProcessors(quota, period);
}

// cpu.cfs_quota_us is -1 without a limit.
int cfsLimit(const std::string &folder) {
  const std::string quota = firstLine(folder + "/cpu.cfs_quota_us");
  const std::string period = firstLine(folder + "/cpu.cfs_period_us");
  if (quota.empty() || period.empty()) return 0;
  return quotaProcessors(std::strtod(quota.c_str(), nullptr), std::strtod(period.c_str(), nullptr));
}

// The smallest limit of the group at path under root and of every group
// above it; a group whose folder is not there (a container sees its own
// group as the root) limits nothing.
int groupLimit(const std::string &root, std::string path, int (*limitOf)(const std::string &)) {
  int limit = 0;
  for (;;) {
    const int l = limitOf(root + path);
    if (l > 0 && (limit == 0 || l < limit)) limit = l;
    const size_t cut = path.find_last_of('/');
    if (path.empty() || cut == std::string::npos) return limit;
    path.erase(cut);
  }
}

bool listsController(const std::string &controllers, const char *name) {
  size_t start = 0;
  while (start <= controllers.size()) {
    size_t end = controllers.find(',', start);
    if (end == std::string::npos) end = controllers.size();
    if (controllers.compare(start, end - start, name) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The processors the process's control groups allow, 0 for no limit: the
// unified hierarchy's line "0::PATH", a version 1 line "N:...cpu...:PATH".
int quotaLimit() {
  FILE *f = std::fopen("/proc/self/cgroup", "re");
  if (!f) return 0;
  int limit = 0;
  char line[kMaxLine];
  while (std::fgets(line, sizeof line, f)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t a = text.find(':'), b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = text.substr(a + 1, b - a - 1), path = text.substr(b + 1);
    if (path.empty() || path[0] != '/') continue;
    const std::string group = path == "/" ? std::string() : path;
    int l = 0;
    if (text.compare(0, 3, "0::") == 0) l = groupLimit("/sys/fs/cgroup", group, cpuMaxLimit);
    else if (listsController(controllers, "cpu")) {
      l = groupLimit("/sys/fs/cgroup/cpu", group, cfsLimit);
      if (l == 0) l = groupLimit("/sys/fs/cgroup/cpu,cpuacct", group, cfsLimit);
    }
    if (l > 0 && (limit == 0 || l < limit)) limit = l;
  }
  std::fclose(f);
  return limit;
}

} // namespace

int countUsableProcessors() {
  const int mask = affinityProcessors();
  const int quota = quotaLimit();
  return quota > 0 && quota < mask ? quota : mask;
}

int getNumProcessors() {
  // A function static, so that code running before this file's initialisers
  // still gets the count.
  static const int count = countUsableProcessors();
  return count;
}

namespace {
// Reads the count while the library loads.
const int gReadAtLoad = getNumProcessors();
} // namespace

} // namespace LUtils
