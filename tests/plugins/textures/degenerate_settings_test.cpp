// Settings of the procedural textures whose formulas would divide by zero or
// run out of range: no octaves, a persistence of 0, a bulge width of 1 and a
// cloth width of 2 each give a defined value, one table across the libraries.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "plugins/textures/TexNoise/noise_fractal.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;

namespace {

// TexNoise's colour for the noise value v with its default shaping and
// colours (white to black).
float degenerateNoiseColour(float v) {
  const float m = (v + 1.0f) * 0.5f;
  const float c = float(std::cos(double(m) * 3.1415));
  const float k = (2.0f * ((1.0f - c) * 0.25f + 0.5f * m) - 1.0f + 1.0f) * 0.5f;
  const float f = k <= 0.5f + 1e-6f ? k * 0.5f / (0.5f + 1e-6f) : (k - 0.5f) * 0.5f / (0.5f + 1e-6f) + 0.5f;
  return 1.0f - f;
}

struct DegenerateRow {
  const char *library;
  const char *type;
  std::vector<std::pair<const char *, double>> settings;
  Vector uvw;
  std::function<float()> expected;
};

class DegenerateSettingsTest : public LoadedTextureTest {};

TEST_F(DegenerateSettingsTest, EachGivesADefinedValue) {
  PerlinNoise tables;
  tables.init();
  const Vector p(0.3f, 0.7f, 0.1f);
  const std::vector<DegenerateRow> rows = {
      // No octaves: the empty sum is 0.
      {TEXNOISE_LIBRARY, "TexNoise", {{"octaves", 0}, {"noiseType", 1}}, p, [] { return degenerateNoiseColour(0.0f); }},
      // Persistence 0: the sum ends before the first infinite amplitude.
      {TEXNOISE_LIBRARY,
       "TexNoise",
       {{"persistence", 0}, {"noiseType", 1}},
       p,
       [&] { return degenerateNoiseColour(float(noiseOctave(tables, p.x, p.y, p.z))); }},
      // Width 1: the tile is all gap, its centre line too.
      {TEXBULGE_LIBRARY, "TexBulge", {{"u_width", 1.0}}, Vector(0.5f, 0.5f, 0.0f), [] { return 0.0f; }},
      // Width 2: a v thread's arch takes its middle, where the black thread
      // covers the black gap.
      {TEXCLOTH_LIBRARY, "TexCloth", {{"u_width", 2.0}}, Vector(0.2f, 0.1875f, 0.0f), [] { return 0.0f; }},
  };
  for (const DegenerateRow &r : rows) {
    SCOPED_TRACE(testing::Message() << r.type << " " << r.settings.front().first);
    // Each row a new instance of its type, the last one's render ended.
    scope.reset();
    open(r.library, r.type);
    if (std::string(r.type) == "TexNoise") set(new DefIntParam("use_3d_mapping", 0));
    for (const auto &s : r.settings) {
      if (std::string(s.first) == "octaves" || std::string(s.first) == "noiseType")
        set(new DefIntParam(s.first, int(s.second)));
      else if (std::string(r.type) == "TexCloth") set(new DefRealParam(s.first, s.second));
      else set(new DefFloatParam(s.first, float(s.second)));
    }
    start();
    const AColor c = at(r.uvw);
    EXPECT_FALSE(std::isnan(c.color.r));
    EXPECT_NEAR(c.color.r, r.expected(), 1e-6f);
    EXPECT_EQ(c.alpha, 1.0f);
  }
}

} // namespace
