// TexGranite: the share of each cell colour, the spot levels at a feature
// point, the filler where spots vanish, and bounds that hold everything.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;
using namespace LumoTextures;

namespace {

class TexGraniteTest : public LoadedTextureTest {
protected:
  void SetUp() override {
    open(TEXGRANITE_LIBRARY, "TexGranite");
    set(new DefIntParam("use_3d_mapping", 0));
    // Unit cells with their feature points at the centres.
    set(new DefFloatParam("cell_size", 5.0f));
    set(new DefFloatParam("randomness", 0.0f));
  }
  // The share of cells showing colour 1, 2 and 3 at their centres.
  void shares(double out[3]) {
    int count[3] = {0, 0, 0}, total = 0;
    for (int x = 0; x < 47; x++)
      for (int y = 0; y < 47; y++)
        for (int z = 0; z < 46; z++, total++) {
          const float r = at(Vector(x + 0.5f, y - 20.5f, z + 0.5f)).color.r;
          count[r == 0.0f ? 0 : (std::fabs(r - 0.549f) < 1e-6f ? 1 : 2)]++;
        }
    for (int i = 0; i < 3; i++) out[i] = double(count[i]) / total;
  }
};

TEST_F(TexGraniteTest, CellColourShares) {
  // No spot strength spread: a feature point shows its cell colour fully.
  set(new DefFloatParam("spottyness", 0.0f));
  start();
  double s[3];
  shares(s);
  EXPECT_NEAR(s[0], 0.75, 0.01);
  EXPECT_NEAR(s[2], 0.125, 0.01);
  EXPECT_NEAR(s[1], 0.125, 0.01);
  scope.reset();
  set(new DefFloatParam("mix_ratio", 0.0f));
  start();
  shares(s);
  EXPECT_EQ(s[0], 1.0);
}

TEST_F(TexGraniteTest, SpotLevelsAndTheFiller) {
  const AColor filler(0.588f, 0.294f, 0.196f, 1.0f);
  const AColor cells[3] = {AColor(0.0f, 0.0f, 0.0f, 1.0f), AColor(0.549f, 0.784f, 0.392f, 1.0f),
                           AColor(0.627f, 0.824f, 0.823f, 1.0f)};
  set(new DefFloatParam("spottyness", 0.0f));
  // Without density no spot reaches a point off the feature points.
  for (float density : {0.0f, -2.0f}) {
    scope.reset();
    set(new DefFloatParam("density", density));
    start();
    for (int x = 0; x < 20; x++) EXPECT_EQ(at(Vector(x + 0.6f, 0.4f, 0.55f)), filler) << density;
  }
  // At a feature point F1 = 0, F2 = 1 and I = 1: threshold 0.5 and 0.8 give
  // the cell colour in full, 0.1 (K = 0.02, L = 0.48) blends it 0.52.
  scope.reset();
  set(new DefFloatParam("density", 1.0f));
  struct Row {
    float threshold, n;
  };
  for (const Row &r : {Row{0.5f, 1.0f}, Row{0.8f, 1.0f}, Row{0.1f, 0.52f}}) {
    scope.reset();
    set(new DefFloatParam("threshold", r.threshold));
    start();
    for (int x = 0; x < 20; x++) {
      const AColor c = at(Vector(x + 0.5f, 0.5f, 0.5f));
      bool found = false;
      for (const AColor &cell : cells) {
        const AColor e = cell * r.n + filler * (1.0f - r.n);
        found |= std::fabs(c.color.r - e.color.r) < 1e-5f && std::fabs(c.color.g - e.color.g) < 1e-5f &&
                 std::fabs(c.color.b - e.color.b) < 1e-5f;
      }
      EXPECT_TRUE(found) << r.threshold << " " << x << " " << c.color.r;
    }
  }
  // A zero cell size is raised and still gives a colour.
  scope.reset();
  set(new DefFloatParam("cell_size", 0.0f));
  start();
  EXPECT_FALSE(std::isnan(at(Vector(0.3f, 0.2f, 0.1f)).color.r));
}

TEST_F(TexGraniteTest, BoundsHoldNegativeFillerWeights) {
  set(new DefFloatParam("randomness", 1.0f));
  set(new DefFloatParam("density", 4.0f));
  set(new DefFloatParam("spottyness", 1.0f));
  set(new DefIntParam("creases", 0));
  start();
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  EXPECT_LE(lo.color.r, 0.0f);
  std::mt19937 random(1301);
  std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
  for (int i = 0; i < 300; i++) {
    gen->uvw = Vector(coord(random), coord(random), coord(random));
    rc.nextStamp();
    expectInsideOwnBounds(tex, rc);
  }
}

} // namespace
