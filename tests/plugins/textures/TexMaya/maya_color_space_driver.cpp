// Prints the answers of the Maya colour-space and vector-product textures
// for the Python checks, one line per input line:
//   "hsv h s v" / "rgb r g b"       -> TexHSVToRGB / TexRGBToHSV of the colour
//   "dot|cross n ax ay az bx by bz" -> TexVectorProduct (normalize n) of a, b
#include <cstdio>
#include <cstring>
#include <memory>

#include "plugins/textures/TexMaya/maya_hsv_textures.h"
#include "plugins/textures/TexMaya/maya_vector_textures.h"
#include "tests/plugins/textures/base/texture_fixtures.h"

namespace {

using namespace TexFixtures;

// One instance of T over its own table, given the parameters and started.
template <class T> struct DriverTexture {
  LumoSDK::TableOf<T> table;
  UserPluginDesc<T> desc{"MayaDriverTexture", 0x77F1FFE3, &table, {EXT_TEXTURE, EXT_LUMO_PLUGIN}};
  std::unique_ptr<T> tex{make<T>(desc)};
  std::vector<std::unique_ptr<LumoPluginParameter>> held;
  void set(LumoPluginParameter *p) {
    held.emplace_back(p);
    tex->setParameter(p);
  }
  AColor at() {
    tex->frameBegin(nullptr);
    FixtureContext rc;
    return tex->getTexColor(rc);
  }
};

void print(const AColor &c) { std::printf("%.9g %.9g %.9g\n", c.color.r, c.color.g, c.color.b); }

} // namespace

int main() {
  char op[16];
  while (std::scanf("%15s", op) == 1) {
    if (!std::strcmp(op, "hsv") || !std::strcmp(op, "rgb")) {
      float x, y, z;
      if (std::scanf("%f %f %f", &x, &y, &z) != 3) return 1;
      InputTexture in(AColor(x, y, z, 1.0f));
      if (op[0] == 'h') {
        DriverTexture<TexHSVToRGB> t;
        t.set(new DefPluginParam("inHsv", &in));
        print(t.at());
      } else {
        DriverTexture<TexRGBToHSV> t;
        t.set(new DefPluginParam("inRgb", &in));
        print(t.at());
      }
    } else {
      int normalize;
      float a[3], b[3];
      if (std::scanf("%d %f %f %f %f %f %f", &normalize, &a[0], &a[1], &a[2], &b[0], &b[1], &b[2]) != 7) return 1;
      InputTexture ia(AColor(a[0], a[1], a[2], 1.0f)), ib(AColor(b[0], b[1], b[2], 1.0f));
      DriverTexture<TexVectorProduct> t;
      t.set(new DefIntParam("operation", std::strcmp(op, "dot") ? vecCross : vecDot));
      t.set(new DefIntParam("normalize", normalize));
      t.set(new DefPluginParam("input1", &ia));
      t.set(new DefPluginParam("input2", &ib));
      print(t.at());
    }
  }
  return 0;
}
