// Prints the XSITex noise table and the wood's grain table for the Python
// check; with "effects", answers each line "r g b hue" of standard input
// with the bitmap's hue shift of that colour (no other effect).
#include <cstdio>
#include <cstring>

#include "plugins/textures/TexXSI/tex_xsi_bitmap.h"
#include "plugins/textures/TexXSI/tex_xsi_wood.h"
#include "plugins/textures/TexXSI/xsi_noise.h"

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "effects") == 0) {
    float r, g, b, hue;
    while (std::scanf("%f %f %f %f", &r, &g, &b, &hue) == 4) {
      const LUtils::Color c = LumoTextures::TexXSIBitmap::effects(LUtils::Color(r, g, b), hue, 1.0f, 1.0f, 0.0f);
      std::printf("%.9g %.9g %.9g\n", double(c.r), double(c.g), double(c.b));
    }
    return 0;
  }
  const float *table = LumoTextures::xsiNoiseTable();
  for (int i = 0; i < LumoTextures::xsiNoiseTableSize; i++) std::printf("noise %.9g\n", double(table[i]));
  for (int k = 0; k < LumoTextures::woodGrainTableSize; k++)
    std::printf("grain %.9g\n", double(LumoTextures::woodGrainTable[k]));
  return 0;
}
