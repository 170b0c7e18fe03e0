// Prints the remap texture's hsv conversions for the Python check: a line
// "rgb r g b" gives "h s v", a line "hsv h s v" gives "r g b".
#include <cstdio>
#include <cstring>

#include "plugins/textures/TexRemap/remap_curve.h"

int main() {
  char mode[4];
  float a, b, c;
  while (std::scanf("%3s %f %f %f", mode, &a, &b, &c) == 4) {
    const LUtils::AColor in(a, b, c, 1.0f);
    const LUtils::AColor out = std::strcmp(mode, "rgb") == 0 ? LumoTextures::remapRgbToHsv(in)
                                                                : LumoTextures::remapHsvToRgb(in);
    std::printf("%.9g %.9g %.9g\n", out.color.r, out.color.g, out.color.b);
  }
  return 0;
}
