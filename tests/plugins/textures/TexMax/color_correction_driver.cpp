// Prints ColorCorrection's answers for the Python check: each input line
// "r g b hue_shift saturation" gives a line "r g b" of the corrected colour.
#include <cstdio>
#include <memory>

#include "plugins/textures/TexMax/color_correction.h"
#include "tests/plugins/textures/base/texture_fixtures.h"

int main() {
  using namespace TexFixtures;
  LumoSDK::TableOf<ColorCorrection> table;
  UserPluginDesc<ColorCorrection> desc{"ColorCorrectionDriver", 0x77F1FFF4, &table, {EXT_TEXTURE, EXT_LUMO_PLUGIN}};
  float r, g, b, shift, saturation;
  while (std::scanf("%f %f %f %f %f", &r, &g, &b, &shift, &saturation) == 5) {
    std::unique_ptr<ColorCorrection> cc = make<ColorCorrection>(desc);
    DefRealParam hue("hue_shift", shift), sat("saturation", saturation);
    cc->setParameter(&hue);
    cc->setParameter(&sat);
    cc->frameBegin(nullptr);
    const AColor c = cc->correct(AColor(r, g, b, 1.0f));
    std::printf("%.9g %.9g %.9g\n", c.color.r, c.color.g, c.color.b);
  }
  return 0;
}
