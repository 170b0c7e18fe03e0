// Prints the XSITex noise table and the wood's grain table for the Python
// check.
#include <cstdio>

#include "plugins/textures/TexXSI/tex_xsi_wood.h"
#include "plugins/textures/TexXSI/xsi_noise.h"

int main() {
  const float *table = LumoTextures::xsiNoiseTable();
  for (int i = 0; i < LumoTextures::xsiNoiseTableSize; i++) std::printf("noise %.9g\n", double(table[i]));
  for (int k = 0; k < LumoTextures::woodGrainTableSize; k++)
    std::printf("grain %.9g\n", double(LumoTextures::woodGrainTable[k]));
  return 0;
}
