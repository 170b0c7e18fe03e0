// Prints the XSITex noise table and the wood's grain table for the Python
// check. With "effects", answers each line "r g b hue" of standard input
// with the bitmap's hue shift of that colour (no other effect); with
// "hash", each line "X Y" with the two random numbers of that cell; with
// "noise", each line "x y z" with the value noise there.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plugins/textures/TexXSI/tex_xsi_bitmap.h"
#include "plugins/textures/TexXSI/tex_xsi_wood.h"
#include "plugins/textures/TexXSI/xsi_noise.h"

int main(int argc, char **argv) {
  const char *mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "effects") == 0) {
    float r, g, b, hue;
    while (std::scanf("%f %f %f %f", &r, &g, &b, &hue) == 4) {
      const LUtils::Color c = LumoTextures::TexXSIBitmap::effects(LUtils::Color(r, g, b), hue, 1.0f, 1.0f, 0.0f);
      std::printf("%.9g %.9g %.9g\n", double(c.r), double(c.g), double(c.b));
    }
    return 0;
  }
  if (std::strcmp(mode, "hash") == 0) {
    long long X, Y;
    while (std::scanf("%lld %lld", &X, &Y) == 2) {
      const LumoTextures::XsiCellRandom r = LumoTextures::xsiCellHash(uint32_t(X), uint32_t(Y));
      std::printf("%.17g %.17g\n", r.r1, r.r2);
    }
    return 0;
  }
  if (std::strcmp(mode, "noise") == 0) {
    float x, y, z;
    while (std::scanf("%f %f %f", &x, &y, &z) == 3) std::printf("%.9g\n", double(LumoTextures::xsiValueNoise(x, y, z)));
    return 0;
  }
  const float *table = LumoTextures::xsiNoiseTable();
  for (int i = 0; i < LumoTextures::xsiNoiseTableSize; i++) std::printf("noise %.9g\n", double(table[i]));
  for (int k = 0; k < LumoTextures::woodGrainTableSize; k++)
    std::printf("grain %.9g\n", double(LumoTextures::woodGrainTable[k]));
  return 0;
}
