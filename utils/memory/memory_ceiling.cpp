// The process's memory ceiling from the system's page count and its limits.
#include "utils/memory/memory_ceiling.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace LUtils {

uint64_t memoryCeiling() {
  uint64_t ceiling = 0;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageBytes = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageBytes > 0) ceiling = uint64_t(pages) * uint64_t(pageBytes);
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    ceiling = ceiling ? std::min<uint64_t>(ceiling, limit.rlim_cur) : uint64_t(limit.rlim_cur);
  return ceiling;
}

} // namespace LUtils
