// Processor count, taken from the system at load time.
#include "utils/threads/processors.h"

#include <unistd.h>

namespace LUtils {

namespace {
int readProcessorCount() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(n) : 1;
}
const int gNumProcessors = readProcessorCount();
} // namespace

int getNumProcessors() { return gNumProcessors; }

} // namespace LUtils
