// Prints the noise tables and Random48 sequences for the Python check; with
// "noise", the noise and fractal values of the points read from stdin; with
// "hsv", the ramp's HSV conversions of the colours read from stdin; with
// "wood", the wood layer tables of the parameters read from stdin.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "plugins/textures/TexNoise/noise_fractal.h"
#include "plugins/textures/TexRamp/ramp_hsv.h"
#include "plugins/textures/TexWood/wood_layers.h"
#include "plugins/textures/base/perlin_noise.h"
#include "plugins/textures/base/random48.h"

namespace {

// Lines "n x y z" (one octave) and "f persistence amplitude_ratio
// frequency_ratio frequency1 octaves noiseType inflection x y z".
int printNoise() {
  LumoTextures::PerlinNoise tables;
  tables.init();
  char kind[8];
  while (std::scanf("%7s", kind) == 1) {
    float x, y, z;
    if (std::strcmp(kind, "n") == 0) {
      if (std::scanf("%f %f %f", &x, &y, &z) != 3) return 1;
      std::printf("%.17g\n", LumoTextures::noiseOctave(tables, x, y, z));
    } else {
      LumoTextures::NoiseFractal s;
      if (std::scanf("%f %f %f %f %d %d %d %f %f %f", &s.persistence, &s.amplitudeRatio, &s.frequencyRatio,
                     &s.frequency1, &s.octaves, &s.noiseType, &s.inflection, &x, &y, &z) != 10)
        return 1;
      std::printf("%.17g\n", LumoTextures::fractalNoise(tables, s, x, y, z));
    }
  }
  return 0;
}

// Lines "rgb r g b" (printing h s v) and "hsv h s v" (printing r g b).
int printHSV() {
  char kind[8];
  float a, b, c;
  while (std::scanf("%7s %f %f %f", kind, &a, &b, &c) == 4) {
    if (std::strcmp(kind, "rgb") == 0) {
      const LumoTextures::RampHSV hsv = LumoTextures::rampRGBToHSV(a, b, c);
      std::printf("%.9g %.9g %.9g\n", hsv.h, hsv.s, hsv.v);
    } else {
      float r, g, bl;
      LumoTextures::rampHSVToRGB({a, b, c}, r, g, bl);
      std::printf("%.9g %.9g %.9g\n", r, g, bl);
    }
  }
  return 0;
}

// Lines "layer_size randomness age", each printing that wood layer table.
int printWood() {
  float size, randomness, age;
  while (std::scanf("%f %f %f", &size, &randomness, &age) == 3) {
    std::vector<float> layers;
    LumoTextures::buildWoodLayers(size, randomness, age, layers);
    std::printf("%zu", layers.size());
    for (float v : layers) std::printf(" %.9g", v);
    std::printf("\n");
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "noise") == 0) return printNoise();
  if (argc > 1 && std::strcmp(argv[1], "hsv") == 0) return printHSV();
  if (argc > 1 && std::strcmp(argv[1], "wood") == 0) return printWood();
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
