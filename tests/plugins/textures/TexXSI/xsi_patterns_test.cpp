// The XSITex patterns against the properties their rules imply: cell
// colours at feature points and beyond distance 1, rings that depend only on
// the distance to the centre, the pure colours of a hard rock threshold, the
// snow depth on an upward face, the mean colour of a still ripple, the
// weave's gaps and bounded octave counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>

#include "plugins/textures/TexXSI/tex_xsi_fabric.h"
#include "plugins/textures/TexXSI/tex_xsi_wood.h"
#include "plugins/textures/TexXSI/xsi_blend_patterns.h"
#include "plugins/textures/TexXSI/xsi_cell_patterns.h"
#include "plugins/textures/TexXSI/xsi_noise.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

void expectXsiColor(const AColor &c, const AColor &e, float tol = 1e-6f) {
  EXPECT_NEAR(c.color.r, e.color.r, tol);
  EXPECT_NEAR(c.color.g, e.color.g, tol);
  EXPECT_NEAR(c.color.b, e.color.b, tol);
  EXPECT_NEAR(c.alpha, e.alpha, tol);
}

bool finiteXsi(const AColor &c) {
  return std::isfinite(c.color.r) && std::isfinite(c.color.g) && std::isfinite(c.color.b) && std::isfinite(c.alpha);
}

std::vector<Vector> xsiPoints(int n, float lo, float hi, unsigned seed = 11) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(lo, hi);
  std::vector<Vector> out;
  for (int i = 0; i < n; i++) {
    const float x = d(rng), y = d(rng), z = d(rng);
    out.emplace_back(x, y, z);
  }
  return out;
}

const AColor xsiRed(1.0f, 0.0f, 0.0f, 1.0f), xsiBlue(0.0f, 0.0f, 1.0f, 0.5f);

TEST(TexXSICell, CellColourAtFeaturePointsAndBackgroundBeyondOne) {
  InputTexture cells(xsiRed), background(xsiBlue);
  TexHarness<TexXSICell> t;
  t.setLink("cells_color_tex", &cells);
  t.setLink("background_color_tex", &background);
  t.start();
  FixtureContext rc;
  for (int X : {-3, 0, 5})
    for (int Y : {-2, 1, 7}) {
      const XsiFeaturePoint q = xsiFeaturePoint(X, Y);
      expectXsiColor(t->evalColorUVW(rc, Vector(q.x * TexXSICell::scale, q.y * TexXSICell::scale, 0.0f)), xsiRed,
                     1e-3f);
    }
  int far = 0;
  for (const Vector &p : xsiPoints(20000, -10.0f, 10.0f)) {
    if (TexXSICell::nearestSquaredDistance(p.x / TexXSICell::scale, p.y / TexXSICell::scale) < 1.0f) continue;
    far++;
    EXPECT_EQ(t->evalColorUVW(rc, p), xsiBlue);
  }
  EXPECT_GT(far, 0);
  AColor lo, hi;
  TexHarness<TexXSICell> bare;
  bare.start();
  bare->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(hi, AColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(TexXSIFlagstone, StonesTakeOneShadeAndWideMortarCoversThePlane) {
  TexHarness<TexXSIFlagstone> thin, wide;
  thin.setFloat("mortar_width", 0.0);
  wide.setFloat("mortar_width", 0.5);
  thin.start();
  wide.start();
  FixtureContext rc;
  int mortar = 0, wideMortar = 0;
  const std::vector<Vector> points = xsiPoints(5000, -5.0f, 5.0f);
  for (const Vector &p : points) {
    const AColor c = thin->evalColorUVW(rc, p);
    // Between black mortar and a white stone every channel is the shade g.
    EXPECT_EQ(c.color.r, c.color.g);
    EXPECT_EQ(c.alpha, 1.0f);
    if (c.color.r == 0.0f) mortar++;
    if (wide->evalColorUVW(rc, p) == AColor(0.0f, 0.0f, 0.0f, 1.0f)) wideMortar++;
  }
  EXPECT_LT(mortar, int(points.size()) / 100);
  EXPECT_GT(wideMortar, int(points.size()) * 9 / 10);
}

// The stone's point found by brute force over 7 x 7 cells.
XsiFeaturePoint bruteForceStone(float px, float py, bool &clearWinner) {
  const int32_t X = int32_t(std::floor(px)), Y = int32_t(std::floor(py));
  double best = 1e10, second = 1e10;
  XsiFeaturePoint f{0.0f, 0.0f};
  for (int dx = -3; dx <= 3; dx++)
    for (int dy = -3; dy <= 3; dy++) {
      const XsiFeaturePoint q = xsiFeaturePoint(X + dx, Y + dy);
      const double d = (double(q.x) - px) * (double(q.x) - px) + (double(q.y) - py) * (double(q.y) - py);
      if (d < best) {
        second = best;
        best = d;
        f = q;
      } else if (d < second) {
        second = d;
      }
    }
  clearWinner = second - best > 1e-4;
  return f;
}

// Away from the mortar a stone's shade is the first random number of the
// hash of its point scaled by 200 and 300, negative coordinates wrapping.
TEST(TexXSIFlagstone, ShadeComesFromTheStonesPoint) {
  TexHarness<TexXSIFlagstone> t;
  t.setFloat("mortar_width", 0.0);
  t.start();
  FixtureContext rc;
  int checked = 0, negative = 0;
  for (const Vector &p : xsiPoints(3000, -5.0f, 5.0f, 23)) {
    const AColor c = t->evalColorUVW(rc, p);
    if (c == AColor(0.0f, 0.0f, 0.0f, 1.0f)) continue;
    bool clear = false;
    const XsiFeaturePoint f = bruteForceStone(p.x / TexXSIFlagstone::scale, p.y / TexXSIFlagstone::scale, clear);
    if (!clear) continue;
    const uint32_t U = uint32_t(int64_t(f.x * 200.0f)), V = uint32_t(int64_t(f.y * 300.0f));
    EXPECT_EQ(c.color.r, float(xsiCellHash(U, V).r1)) << f.x << " " << f.y;
    checked++;
    negative += f.x < 0.0f || f.y < 0.0f;
  }
  EXPECT_GT(checked, 2900);
  EXPECT_GT(negative, 1000);
}

TEST(TexXSIRock, HardThresholdGivesOnlyTheTwoColours) {
  struct Row {
    float mixRatio, diffusion;
    bool onlyFirst;
  };
  for (const Row &r : {Row{0.5f, 0.0f, false}, Row{1.0f, 0.0f, true}}) {
    SCOPED_TRACE(r.mixRatio);
    TexHarness<TexXSIRock> t;
    t.setFloat("mix_ratio", r.mixRatio);
    t.setFloat("diffusion", r.diffusion);
    t.start();
    FixtureContext rc;
    int second = 0;
    for (const Vector &p : xsiPoints(2000, 0.0f, 1.0f)) {
      const AColor c = t->evalColorUVW(rc, p);
      const bool isFirst = c == AColor(0.0f, 0.0f, 0.0f, 1.0f), isSecond = c == AColor(1.0f, 1.0f, 1.0f, 1.0f);
      EXPECT_TRUE(isFirst || isSecond);
      second += isSecond;
    }
    if (r.onlyFirst) EXPECT_EQ(second, 0);
    else EXPECT_GT(second, 0);
  }
  // A soft threshold at mix_ratio 1 stays below the half-way colour.
  TexHarness<TexXSIRock> soft;
  soft.setFloat("mix_ratio", 1.0);
  soft.setFloat("grain_size", -1.0);
  soft.start();
  FixtureContext rc;
  for (const Vector &p : xsiPoints(500, 0.0f, 1.0f)) EXPECT_LT(soft->evalColorUVW(rc, p).color.r, 0.5f);
}

TEST(TexXSISnow, UpwardFaceTakesTheDefaultDepthAndAVerticalOneNone) {
  TexHarness<TexXSISnow> t;
  t.setFloat("randomness", 0.0);
  t.start();
  FixtureContext rc;
  rc.normal = Vector(0.0f, 1.0f, 0.0f);
  // g = min(1, 0.9·5)·0.7 = 0.7 between white and blue.
  expectXsiColor(t->evalColorUVW(rc, Vector(0.3f, 0.2f, 0.1f)), AColor(0.3f, 0.3f, 1.0f, 1.0f));
  rc.normal = Vector(1.0f, 0.0f, 0.0f);
  expectXsiColor(t->evalColorUVW(rc, Vector(0.3f, 0.2f, 0.1f)), AColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(TexXSIRipple, StillOrFlatWaveGivesTheMeanColour) {
  for (const char *name : {"Time", "Amplitude"}) {
    SCOPED_TRACE(name);
    TexHarness<TexXSIRipple> t;
    t.setFloat(name, 0.0);
    t.start();
    FixtureContext rc;
    for (const Vector &p : xsiPoints(50, -2.0f, 2.0f))
      expectXsiColor(t->evalColorUVW(rc, p), AColor(0.5f, 0.5f, 0.5f, 1.0f));
  }
  // With the defaults the packet is the disc of radius 0.5 around Origin.
  TexHarness<TexXSIRipple> t;
  t.start();
  FixtureContext rc;
  expectXsiColor(t->evalColorUVW(rc, Vector(0.0f, 0.0f, 0.0f)), AColor(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_NE(t->evalColorUVW(rc, Vector(-1.1f, -1.05f, 0.0f)), AColor(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST(TexXSIVein, OctavesAreBoundedAndFewerThanOneGiveTheBand) {
  InputTexture red(xsiRed), blue(xsiBlue);
  TexHarness<TexXSIVein> low;
  low.setLink("color1", &red);
  low.setLink("color2", &blue);
  low.setFloat("complexity", 0.9);
  low.setFloat("intensity", 0.25);
  low.start();
  FixtureContext rc;
  EXPECT_EQ(low->octaveCount(), 0);
  // M = blue·0.25 + red·0.75.
  expectXsiColor(low->evalColorUVW(rc, Vector(0.4f, 0.1f, 0.0f)), AColor(0.75f, 0.0f, 0.25f, 0.875f));

  struct Row {
    double complexity;
    int octaves;
  };
  // NaN is refused where values enter the texture: the default, 2, counts.
  for (const Row &r : {Row{2.7, 2}, Row{32.0, 32}, Row{1e9, 32}, Row{-5.0, 0}, Row{NAN, 2}}) {
    SCOPED_TRACE(r.complexity);
    TexHarness<TexXSIVein> t;
    t.setFloat("complexity", r.complexity);
    t.start();
    EXPECT_EQ(t->octaveCount(), r.octaves);
    for (const Vector &p : xsiPoints(20, 0.0f, 3.0f)) EXPECT_TRUE(finiteXsi(t->evalColorUVW(rc, p)));
  }
}

TEST(TexXSIWood, GrainTableIsTheRoundedNormalDistribution) {
  EXPECT_EQ(woodGrainTable[0], 0.5f);
  EXPECT_EQ(woodGrainTable[10], 0.8413f);
  EXPECT_EQ(woodGrainTable[20], 0.9772f);
  EXPECT_EQ(woodGrainTable[30], 0.9986f); // Φ(3) = 0.99865 is kept rounded down
  EXPECT_EQ(woodGrainTable[36], 0.9998f);
  EXPECT_EQ(woodGrainLookup(1.0), double(0.9998f));
  EXPECT_EQ(woodGrainLookup(7.0), double(0.9998f));
  EXPECT_EQ(woodGrainLookup(0.0), 0.5);
  EXPECT_NEAR(woodGrainLookup(0.5 / 36.0), (0.5 + double(0.5398f)) / 2.0, 1e-9);
}

// Without wobble, jitter and grain the colour depends only on the distance
// to the centre, the same in every cell.
TEST(TexXSIWood, PlainRingsDependOnTheDistanceAlone) {
  TexHarness<TexXSIWood> t;
  t.setFloat("randomness", 0.0);
  t.setFloat("grain_density", 0.0);
  t.start();
  FixtureContext rc;
  std::vector<AColor> seen;
  for (float B : {0.125f, 0.25f, 0.375f})
    for (float C : {0.0625f, 0.5f, 0.875f}) {
      const AColor home = t->evalColorUVW(rc, Vector(B, C, 0.0f));
      // center_u 0.5: B and 1 − B are equally far.
      EXPECT_EQ(t->evalColorUVW(rc, Vector(1.0f - B, C, 0.3f)), home);
      for (int X : {-3, 2})
        for (int Y : {-1, 4}) EXPECT_EQ(t->evalColorUVW(rc, Vector(float(X) + B, float(Y) + C, 0.0f)), home);
      seen.push_back(home);
    }
  bool varies = false;
  for (const AColor &c : seen) varies = varies || c != seen.front();
  EXPECT_TRUE(varies);

  TexHarness<TexXSIWood> veins;
  veins.setFloat("vein_spread", 0.0);
  veins.setFloat("grain_density", 0.0);
  veins.start();
  expectXsiColor(veins->evalColorUVW(rc, Vector(0.3f, 0.6f, 0.0f)), AColor(0.15f, 0.07f, 0.03f, 1.0f));
}

// A negative grain bias shows no grain, as a bias of 0 does, where its
// logarithm would turn every grain point into NaN.
TEST(TexXSIWood, NegativeGrainBiasShowsNoGrain) {
  auto wood = [](double bias) {
    auto t = std::make_unique<TexHarness<TexXSIWood>>();
    (*t).setFloat("grain_bias", bias);
    (*t).setFloat("grain_density", 0.9);
    (*t).start();
    return t;
  };
  auto none = wood(0.0), negative = wood(-0.5), some = wood(0.5);
  FixtureContext rc;
  bool grained = false;
  for (const Vector &p : xsiPoints(200, 0.0f, 2.0f)) {
    const AColor c = (*negative)->evalColorUVW(rc, p);
    EXPECT_TRUE(finiteXsi(c));
    EXPECT_EQ(c, (*none)->evalColorUVW(rc, p));
    grained = grained || (*some)->evalColorUVW(rc, p) != c;
  }
  EXPECT_TRUE(grained);
}

TEST(TexXSIWood, WobbleOctavesAreBounded) {
  for (int wobbly : {0, 1})
    for (double complexity : {0.35, 3.5, 1e9, -2.5}) {
      SCOPED_TRACE(testing::Message() << wobbly << " " << complexity);
      TexHarness<TexXSIWood> t;
      t.setInt("wobbly_struct", wobbly);
      t.setFloat("u_amp", 0.2);
      t.setFloat("v_amp", 0.1);
      t.setFloat("complexity", complexity);
      t.setInt("absolute", 1);
      t.start();
      FixtureContext rc;
      for (const Vector &p : xsiPoints(10, 0.0f, 2.0f)) EXPECT_TRUE(finiteXsi(t->evalColorUVW(rc, p)));
    }
}

// With wobbly_struct on, the wobble moves the point before the cell split
// (it may cross into a neighbouring cell); with it off, the point moves
// within its own cell's frame.
TEST(TexXSIWood, WobbleMovesThePointBeforeOrAfterTheCellSplit) {
  auto wood = [](int wobbly, double uAmp, double vAmp) {
    auto t = std::make_unique<TexHarness<TexXSIWood>>();
    (*t).setFloat("randomness", 0.0);
    (*t).setFloat("grain_density", 0.0);
    (*t).setInt("wobbly_struct", wobbly);
    (*t).setFloat("u_amp", uAmp);
    (*t).setFloat("v_amp", vAmp);
    (*t).setFloat("complexity", 2.5);
    (*t).start();
    return t;
  };
  auto before = wood(1, 0.3, 0.2), after = wood(0, 0.3, 0.2), plain = wood(1, 0.0, 0.0);
  FixtureContext rc;
  int inside = 0, crossing = 0, seams = 0;
  for (const Vector &p : xsiPoints(400, 0.0f, 3.0f, 5)) {
    const Vector d = (*before)->wobble().offset(p);
    ASSERT_TRUE(d.x != 0.0f || d.y != 0.0f);
    EXPECT_EQ((*before)->evalColorUVW(rc, p), (*plain)->evalColorUVW(rc, Vector(p.x + d.x, p.y + d.y, p.z)));
    const float B = (p.x - std::floor(p.x)) + d.x, C = (p.y - std::floor(p.y)) + d.y;
    const AColor shifted = (*after)->evalColorUVW(rc, p);
    if (B >= 0.0f && B < 1.0f && C >= 0.0f && C < 1.0f) {
      inside++;
      EXPECT_EQ(shifted, (*plain)->evalColorUVW(rc, Vector(B, C, p.z)));
    } else {
      crossing++;
      seams += shifted != (*before)->evalColorUVW(rc, p);
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_GT(crossing, 20);
  EXPECT_GT(seams, 0);
}

TEST(TexXSIFabric, PlainWeaveGapsAndWidths) {
  struct Row {
    double width;
    int gaps; // 0 none, 1 some, 2 all
  };
  for (const Row &r : {Row{0.5, 1}, Row{0.0, 2}, Row{1.0, 0}}) {
    SCOPED_TRACE(r.width);
    TexHarness<TexXSIFabric> t;
    for (const char *n : {"randomness", "u_wave", "v_wave", "width_variation", "bright_variation"}) t.setFloat(n, 0.0);
    t.setFloat("uthread_width", r.width);
    t.setFloat("vthread_width", r.width);
    t.start();
    FixtureContext rc;
    int gaps = 0;
    const std::vector<Vector> points = xsiPoints(2000, 0.0f, 1.0f);
    for (const Vector &p : points) {
      const bool gap = t->evalColorUVW(rc, p) == AColor(0.0f, 0.0f, 0.5f, 1.0f);
      gaps += gap;
      if (r.width == 0.5) {
        // A gap only where the point lies past both threads' quarter of the
        // half-cell.
        const float fu = 20.0f * p.x - std::floor(20.0f * p.x), fv = 20.0f * p.y - std::floor(20.0f * p.y);
        if (gap) {
          EXPECT_TRUE(fu >= 0.49f && fv >= 0.49f) << fu << " " << fv;
        }
      }
    }
    if (r.gaps == 0) {
      EXPECT_EQ(gaps, 0);
    } else if (r.gaps == 1) {
      EXPECT_GT(gaps, 0);
    } else {
      EXPECT_EQ(gaps, int(points.size()));
    }
  }
}

// The thread on top by the parity of the half-cell, on a plain weave of
// widths 0.5: at a thread's centre line the colour is the thread's, where
// it dives under the crossing thread it darkens towards the gap.
TEST(TexXSIFabric, ParityPicksTheThreadOnTop) {
  const AColor red(1.0f, 0.0f, 0.0f, 1.0f), green(0.0f, 1.0f, 0.0f, 1.0f), blue(0.0f, 0.0f, 1.0f, 0.5f);
  InputTexture uThread(red), vThread(green), gap(blue);
  TexHarness<TexXSIFabric> t;
  for (const char *n : {"randomness", "u_wave", "v_wave", "width_variation", "bright_variation"}) t.setFloat(n, 0.0);
  t.setLink("uthread_color", &uThread);
  t.setLink("vthread_color", &vThread);
  t.setLink("gap_color", &gap);
  t.start();
  struct Row {
    const char *what;
    float u, v;
    AColor expected;
  };
  // Half-cell (fX, fY) = floor(20 u), floor(20 v); the point's place in it
  // (fu, fv) in [0, 0.5).
  const Row rows[] = {
      {"even, fv past the v thread: u thread", 0.0125f, 0.045f, red},
      {"even, fv inside the v thread: v thread", 0.0125f, 0.0125f, green},
      {"odd, fu inside the u thread: u thread", 0.0625f, 0.0125f, red},
      {"odd, fu past the u thread: v thread", 0.095f, 0.0125f, green},
      {"half-cell (-1, 0) is odd: u thread", -0.0375f, 0.0125f, red},
      {"half-cell (0, -1) is odd: v thread", 0.045f, -0.0375f, green},
      {"past both threads: gap", 0.045f, 0.045f, blue},
      // b = 0.3 - 0.625: S = 2 (0.325 - 0.25) = 0.15.
      {"diving u thread", 0.0125f, 0.03f, blue * 0.15f + red * 0.85f},
  };
  FixtureContext rc;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    expectXsiColor(t->evalColorUVW(rc, Vector(r.u, r.v, 0.0f)), r.expected, 1e-5f);
  }
}

// Brightness variation is a switch: its size does not matter.
TEST(TexXSIFabric, BrightVariationIsASwitch) {
  TexHarness<TexXSIFabric> a, b;
  a.setFloat("bright_variation", 0.01);
  b.setFloat("bright_variation", 1.0);
  a.start();
  b.start();
  FixtureContext rc;
  for (const Vector &p : xsiPoints(200, 0.0f, 1.0f)) EXPECT_EQ(a->evalColorUVW(rc, p), b->evalColorUVW(rc, p));
}

} // namespace
