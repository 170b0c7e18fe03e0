// One step of the 48-bit generator.
#include "plugins/textures/base/random48.h"

#include <cmath>
#include <cstring>

namespace LumoTextures {

float Random48::step() {
  uint64_t t = 0x5DEECE66Dull * state + 11u;
  int64_t signedT;
  std::memcpy(&signedT, &t, sizeof t);
  // An explicit arithmetic shift: C++17 leaves >> of a negative value to the
  // implementation.
  const int64_t u = signedT >= 0 ? signedT >> 16 : ~((~signedT) >> 16);
  const double d = std::sin(double(u));
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof d);
  t += bits >> 32;
  state = t & ((uint64_t(1) << 48) - 1);
  const uint32_t drawn = uint32_t((t >> 18) & 0x3FFFFFFFu);
  return float(double(drawn) * (1.0 / 1073741824.0));
}

} // namespace LumoTextures
