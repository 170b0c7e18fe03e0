// Processor count, taken from the system at load time.
#include "utils/threads/processors.h"

#include <unistd.h>

namespace LUtils {

namespace {
int readProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}
} // namespace

int getNumProcessors() {
  // A function static, so that code running before this file's initialisers
  // still gets the count.
  static const int count = readProcessorCount();
  return count;
}

namespace {
// Reads the count while the library loads.
const int gReadAtLoad = getNumProcessors();
} // namespace

} // namespace LUtils
