// TexLeather: the threshold curve as a table, the spot walk against a search
// of all 343 cells, and the loaded texture's colours, slots and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "plugins/textures/TexLeather/leather_pattern.h"
#include "plugins/textures/onetype/cell_grid.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;
using namespace LumoTextures;

namespace {

// v from the two nearest of all points of the 343 cells round p's cell.
float leatherBruteForce(const LeatherSettings &s, const Vector &p) {
  // Dividing by the size puts p in cell units, so f1 and f2 are squared distances in cells and the
  // density applies to them whatever the size.
  const float qx = p.x / s.size, qy = p.y / s.size, qz = p.z / s.size;
  const int32_t ix = int32_t(std::floor(qx)), iy = int32_t(std::floor(qy)), iz = int32_t(std::floor(qz));
  float f1 = 1e10f, f2 = 1e10f;
  uint32_t id1 = 0, id2 = 0;
  for (int dx = -3; dx <= 3; dx++)
    for (int dy = -3; dy <= 3; dy++)
      for (int dz = -3; dz <= 3; dz++) {
        const int32_t c[3] = {ix + dx, iy + dy, iz + dz};
        uint32_t st[3];
        // One chain of states from the cell's hash jitters x, y and z in that order. The last
        // state also identifies the point: its brightness is drawn from the state that follows.
        st[0] = cellHash(c[0], c[1], c[2]);
        st[1] = cellNextState(st[0]);
        st[2] = cellNextState(st[1]);
        const float q[3] = {qx, qy, qz};
        float d = 0.0f;
        for (int a = 0; a < 3; a++) {
          // Randomness 0 pins the point to the cell's centre, 1 lets it range over the whole cell.
          // The sum is formed in double and rounded to float before q is subtracted, which matters
          // because the result is compared exactly.
          const float e = float(c[a] + 0.5 + (cellUnit(st[a]) - 0.5) * s.randomness) - q[a];
          d += e * e;
        }
        if (d < f1) {
          // The old nearest point must move to second place before it is overwritten.
          f2 = f1, id2 = id1, f1 = d, id1 = st[2];
        } else if (d < f2) {
          f2 = d, id2 = st[2];
        }
      }
  auto b = [&](uint32_t id) { return float(s.spottyness * 2.0 * (cellUnit(cellNextState(id)) - 0.75) + 1.0); };
  // A spot falls from full strength at its point to nothing where 2 * f1 reaches the density.
  // Since f2 is never below f1, a point outside the nearest spot is outside the second too.
  if (!(s.density > 2.0f * f1)) return 1.0f;
  const float s1 = b(id1) * (1.0f - std::sqrt(2.0f * f1 / s.density));
  if (!(s.density > 2.0f * f2)) return 1.0f - s1;
  const float s2 = (1.0f - std::sqrt(2.0f * f2 / s.density)) * b(id2);
  // With creases, equal strengths cancel and give 1, the ridge between two spots; without them the
  // strengths add up and can take the result below 0.
  return s.creases ? 1.0f - std::fabs(s2 - s1) : 1.0f - s1 - s2;
}

TEST(LeatherPattern, ThresholdCurve) {
  struct Row {
    float threshold, v, h;
  };
  // Threshold 0.5 is the identity and 0 lifts the curve to 0.5 + 0.5 * v, so 0.6 gives 0.8. At
  // 0.83 the curve is still 0 at v = 0.5717, just under the cube 0.571787; above 1 even v = 1
  // gives 0.
  for (const Row &r : {Row{0.5f, 0.0f, 0.0f}, Row{0.5f, 0.3f, 0.3f}, Row{0.5f, 1.0f, 1.0f}, Row{0.0f, 0.0f, 0.5f},
                       Row{0.0f, 0.6f, 0.8f}, Row{0.0f, 1.0f, 1.0f}, Row{0.83f, 0.5717f, 0.0f},
                       Row{0.83f, 1.0f, 1.0f}, Row{1.0f, 1.0f, 1.0f}, Row{1.0f, 0.999f, 0.0f},
                       Row{1.2f, 1.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << r.threshold << " " << r.v);
    const LeatherSettings s = LeatherSettings::derive(0.5f, 1.0f, 0.1f, 0.5f, r.threshold, true);
    EXPECT_NEAR(leatherCurve(s, r.v), r.h, 1e-6f);
  }
  EXPECT_NEAR(LeatherSettings::derive(0.5f, 1.0f, 0.1f, 0.5f, 0.83f, true).cube, 0.571787f, 1e-6f);
  // Zero and negative sizes or densities are raised to 1e-9, which keeps the divisions by them
  // defined. The stored threshold is not the one passed in: 0.3 becomes 0.18.
  const LeatherSettings zero = LeatherSettings::derive(0.0f, -1.0f, 0.1f, 0.5f, 0.3f, true);
  EXPECT_EQ(zero.size, 1e-9f);
  EXPECT_EQ(zero.density, 1e-9f);
  EXPECT_NEAR(zero.threshold, 0.18f, 1e-7f);
}

TEST(LeatherPattern, WalkEqualsAllCells) {
  std::mt19937 random(1113);
  std::uniform_real_distribution<float> coord(-5.0f, 5.0f);
  for (bool creases : {true, false})
    for (float randomness : {0.5f, 1.0f}) {
      const LeatherSettings s = LeatherSettings::derive(5.0f, 1.4f, 0.4f, randomness, 0.83f, creases);
      for (int i = 0; i < 500; i++) {
        const Vector p(coord(random), coord(random), coord(random));
        // Exact equality, not a tolerance: the walk has to pick the same two points and do its
        // float arithmetic in the same order as the search.
        ASSERT_EQ(leatherSpots(s, p), leatherBruteForce(s, p)) << p.x << " " << p.y << " " << p.z;
      }
    }
}

TEST(LeatherPattern, RegularGridAndBrightness) {
  // Without randomness every point sits at its cell's centre.
  for (float spottyness : {0.0f, 0.5f}) {
    const LeatherSettings s = LeatherSettings::derive(5.0f, 1.0f, spottyness, 0.0f, 0.5f, true);
    for (int i = 0; i < 50; i++) {
      // At a centre the distance is 0 and the next points are a whole cell away, too far for
      // density 1, so one minus the result is the brightness alone. For spottyness 0.5 that is u +
      // 0.25 with u from 0 to 1.
      const Vector centre((i + 0.5f) * s.size, 0.5f * s.size, -1.5f * s.size);
      const float b = 1.0f - leatherSpots(s, centre);
      if (spottyness == 0.0f) EXPECT_EQ(b, 1.0f);
      else EXPECT_TRUE(b >= 0.25f && b <= 1.25f) << b;
    }
  }
}

class TexLeatherTest : public LoadedTextureTest {
protected:
  // Loading is kept apart from start(), so a test can set parameters in between.
  void SetUp() override { open(TEXLEATHER_LIBRARY, "TexLeather"); }
};

TEST_F(TexLeatherTest, DefaultsBlendWhiteIntoBlack) {
  start();
  const LeatherSettings s = LeatherSettings::derive(0.5f, 1.0f, 0.1f, 0.5f, 0.83f, true);
  std::mt19937 random(1114);
  std::uniform_real_distribution<float> coord(-2.0f, 2.0f);
  for (int i = 0; i < 100; i++) {
    const Vector p(coord(random), coord(random), coord(random));
    const float h = leatherPattern(s, p);
    const AColor c = at(p);
    EXPECT_NEAR(c.color.r, 1.0f - h, 1e-6f);
    EXPECT_NEAR(c.alpha, 1.0f - h, 1e-6f);
  }
  // A new threshold reaches the next frame.
  set(new DefFloatParam("threshold", 0.5f));
  // The frame begin alone has to derive the settings again, without a second start. At threshold
  // 0.5 the curve is the identity, so the raw spot value is the expected blend.
  hooks->frameBegin(&renderer);
  const LeatherSettings linear = LeatherSettings::derive(0.5f, 1.0f, 0.1f, 0.5f, 0.5f, true);
  const Vector p(0.3f, 0.1f, 0.2f);
  EXPECT_NEAR(at(p).color.r, 1.0f - leatherSpots(linear, p), 1e-6f);
}

TEST_F(TexLeatherTest, SlotsScaleTheRayWeightAndStayInBounds) {
  InputTexture cell(AColor(0.2f, 0.4f, 0.6f, 0.5f)), crease(AColor(0.9f, 0.1f, 0.3f, 1.0f));
  cell.lo = AColor(0.0f, 0.3f, 0.5f, 0.0f);
  cell.hi = AColor(0.4f, 0.8f, 0.9f, 1.0f);
  set(new DefPluginParam("cell_color_tex", &cell));
  set(new DefPluginParam("crease_color_tex", &crease));
  set(new DefFloatParam("cell_color_tex_mult", 0.6f));
  set(new DefFloatParam("crease_color_tex_mult", 2.0f));
  set(new DefColorParam("crease_color", Color(0.5f, 0.5f, 0.5f)));
  start();
  rc.filter = Color(0.5f, 1.0f, 2.0f);
  std::mt19937 random(1115);
  std::uniform_real_distribution<float> coord(-2.0f, 2.0f);
  for (int i = 0; i < 100; i++) {
    gen->uvw = Vector(coord(random), coord(random), coord(random));
    rc.nextStamp();
    expectInsideOwnBounds(tex, rc);
  }
  // Whatever the slots do to the ray's weight while they are sampled, the caller must get it back
  // unchanged.
  EXPECT_EQ(rc.filter, Color(0.5f, 1.0f, 2.0f));
  // The cell slot: (1, 1, 1) * (1 - 0.5 * 0.6) + 0.6 * colour, where h is 0.
  const LeatherSettings s = LeatherSettings::derive(0.5f, 1.0f, 0.1f, 0.5f, 0.83f, true);
  // The curve is exactly 0 over a whole range of v, so a short walk along x should meet such a
  // point. Finding none is a failure, so the check cannot be skipped silently.
  for (int i = 0; i < 200; i++) {
    const Vector p(0.01f * i, 0.2f, 0.3f);
    if (leatherPattern(s, p) != 0.0f) continue;
    EXPECT_NEAR(at(p).color.g, 0.7f + 0.6f * 0.4f, 1e-6f);
    return;
  }
  ADD_FAILURE() << "no point of pure cell colour";
}

} // namespace
