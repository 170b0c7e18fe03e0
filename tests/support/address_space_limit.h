// Limits the calling process's address space to what it holds now plus a
// margin, so that a child process shows whether code asks for more memory
// than it needs. Not for trees with the address sanitizer, which reserves
// far more (LumoTest::underAddressSanitizer).
#pragma once

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace LumoTest {

// False when the current size cannot be read or the limit cannot be set.
inline bool limitAddressSpace(unsigned long long marginBytes) {
  long pages = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  rlimit lim{};
  lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + marginBytes;
  return pages != 0 && setrlimit(RLIMIT_AS, &lim) == 0;
}

} // namespace LumoTest
