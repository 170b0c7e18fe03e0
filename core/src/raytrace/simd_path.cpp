// The instruction set the ray server's box tests run with on this processor.
#include "core/src/raytrace/wide_traversal.h"

namespace LUtils {

SimdPath bestSimdPath() {
  static const SimdPath best =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? SimdPath::avx2 : SimdPath::sse;
  return best;
}

} // namespace LUtils
