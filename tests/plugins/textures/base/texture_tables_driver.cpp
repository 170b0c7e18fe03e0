// Prints the noise tables and Random48 sequences for the Python check.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "plugins/textures/base/perlin_noise.h"
#include "plugins/textures/base/random48.h"

int main() {
  LumoTextures::PerlinNoise n;
  n.init();
  std::printf("rejected %d\n", n.rejectedTriples());
  std::printf("perm");
  for (int i = 0; i < 256; i++) std::printf(" %d", n.permutationTable()[i]);
  std::printf("\n");
  for (int i = 0; i < 256; i++) {
    const LUtils::Vector &g = n.gradientTable()[i];
    std::printf("grad %.9g %.9g %.9g\n", g.x, g.y, g.z);
  }
  for (uint64_t seed : {uint64_t(0), uint64_t(1), uint64_t(12345), uint64_t(16777215)}) {
    LumoTextures::Random48 r(seed);
    std::printf("r48 %" PRIu64, seed);
    for (int i = 0; i < 8; i++) std::printf(" %.9g", r.next());
    std::printf("\n");
  }
  return 0;
}
