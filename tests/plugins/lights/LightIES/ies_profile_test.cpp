// IESProfile over hand-written files, one for each header variant and each
// photometric layout: straight down, a mid-angle bilinear value worked by
// hand, the symmetry folds, the curved mode at the table's nodes, the
// opening's classes and the tilt block read as tokens.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/lights/LightIES/ies_profile.h"

using LumoTextures::IESProfile;
using LUtils::Vector;

namespace {

constexpr float kIesPi = 3.1415927f;

// Writes text to a file of the test's temporary folder, LF or CRLF.
std::string writeProfile(const std::string &name, const std::string &text, bool crlf) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "ies_profile_test";
  std::filesystem::create_directories(dir);
  std::string bytes;
  for (char c : text) {
    if (c == '\n' && crlf) bytes += '\r';
    bytes += c;
  }
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The direction at vertical angle g from −Z and horizontal angle h from +X
// towards +Y (type C angles), in degrees.
Vector typeC(float h, float g) {
  const double hr = h * M_PI / 180.0, gr = g * M_PI / 180.0;
  return Vector(float(std::sin(gr) * std::cos(hr)), float(std::sin(gr) * std::sin(hr)), float(-std::cos(gr)));
}

const char *const kHeaders[] = {
    // 1986: free text up to the tilt line.
    "Lumo test luminaire\nMeasured with care, no keywords\nTILT=NONE\n",
    "IESNA91\n[TEST] T-91\n[MANUFAC] Lumo\nTILT=NONE\n",
    "IESNA:LM-63-1995\n[TEST] T-95\n[LUMINAIRE] a long\n[MORE] description\ntilt=none\n",
    // 2002 with a tilt block whose lists wrap and use commas; its factors
    // are read past and never applied.
    "IESNA:LM-63-2002\n[TEST] T-02\nTILT=INCLUDE\n1\n7\n0,15,30,\n45,60,75,90\n1.0,0.95,0.9\n0.85,0.8,\n0.75,0.7\n",
    // A tilt file named: nothing of it is in this one.
    "IESNA:LM-63-1995\nTILT=C:\\lamps\\lamp.tlt\n",
};

// 1 lamp (written "+1") of 1000 lm, multiplier 2, ballast 0.5: values as written.
// V[i][j] = 100 at the nadir and 100 + 10 i + 20 j elsewhere.
std::string body(int type, const std::vector<float> &h, const std::vector<float> &v) {
  std::string s = "+1 1000 2 " + std::to_string(v.size()) + " " + std::to_string(h.size()) + " " +
                  std::to_string(type) + " 2 0 0 0\n0.5 1 100\n";
  for (float a : v) s += std::to_string(a) + " ";
  s += "\n";
  for (float a : h) s += std::to_string(a) + " ";
  s += "\n";
  for (size_t i = 0; i < h.size(); ++i) {
    for (size_t j = 0; j < v.size(); ++j) s += std::to_string(j == 0 ? 100 : 100 + 10 * int(i) + 20 * int(j)) + " ";
    s += "\n";
  }
  return s;
}

float tableValue(size_t i, size_t j) { return j == 0 ? 100.0f : 100.0f + 10.0f * float(i) + 20.0f * float(j); }

struct Layout {
  const char *name;
  int type;
  std::vector<float> h;
  // A direction at mid angles and the four cells it lies between, with the
  // fractions along the horizontal and vertical angles.
  Vector mid;
  size_t i0, i1, j0, j1;
  float e, c;
  // Directions that read as `mid` does through the table's symmetry.
  std::vector<Vector> mirrors;
};

std::vector<Layout> layouts() {
  const Vector m = typeC(22.5f, 22.5f);
  const Vector bm(std::sin(0.39269908f), std::sin(0.39269908f) * std::cos(0.39269908f),
                  -std::cos(0.39269908f) * std::cos(0.39269908f));
  return {
      {"C 0-90",
       1,
       {0, 45, 90},
       m,
       0,
       1,
       0,
       1,
       0.5f,
       0.5f,
       {Vector(-m.x, m.y, m.z), Vector(m.x, -m.y, m.z), Vector(-m.x, -m.y, m.z)}},
      {"C 0-180",
       1,
       {0, 90, 180},
       typeC(45.0f, 22.5f),
       0,
       1,
       0,
       1,
       0.5f,
       0.5f,
       {Vector(typeC(45.0f, 22.5f).x, -typeC(45.0f, 22.5f).y, typeC(45.0f, 22.5f).z)}},
      {"C 0-360", 1, {0, 90, 180, 270, 360}, typeC(225.0f, 22.5f), 2, 3, 0, 1, 0.5f, 0.5f, {}},
      {"C 90-270",
       1,
       {90, 180, 270},
       typeC(135.0f, 22.5f),
       0,
       1,
       0,
       1,
       0.5f,
       0.5f,
       {Vector(-typeC(135.0f, 22.5f).x, typeC(135.0f, 22.5f).y, typeC(135.0f, 22.5f).z)}},
      // Type B: h = atan2(y, −z) and g = asin(x); type A swaps x and y.
      {"B 0-90", 2, {0, 45, 90}, Vector(bm.x, bm.y, bm.z), 0, 1, 0, 1, 0.5f, 0.5f, {Vector(bm.x, -bm.y, bm.z)}},
      {"A 0-90", 3, {0, 45, 90}, Vector(bm.y, bm.x, bm.z), 0, 1, 0, 1, 0.5f, 0.5f, {Vector(-bm.y, bm.x, bm.z)}},
  };
}

TEST(IESProfileFiles, EveryVariantAndLayout) {
  const std::vector<float> v = {0, 45, 90};
  for (const Layout &l : layouts()) {
    for (size_t k = 0; k < std::size(kHeaders); ++k) {
      for (bool crlf : {false, true}) {
        SCOPED_TRACE(testing::Message() << l.name << " header " << k << (crlf ? " CRLF" : " LF"));
        IESProfile p;
        const LUtils::ErrorCode e =
            p.load(writeProfile("layout.ies", kHeaders[k] + body(l.type, l.h, v), crlf).c_str());
        ASSERT_FALSE(e.error());
        EXPECT_EQ(p.totalLumens, 1000.0f);
        EXPECT_EQ(p.shape, 0);
        // Straight down: the nadir value × multiplier × ballast / π.
        for (IESProfile::Mode mode : {IESProfile::bilinear, IESProfile::curved, IESProfile::nearest}) {
          EXPECT_NEAR(p.intensity(Vector(0.0f, 0.0f, -1.0f), mode), 100.0f / kIesPi, 1e-4f);
        }
        const float want = ((1.0f - l.e) * ((1.0f - l.c) * tableValue(l.i0, l.j0) + l.c * tableValue(l.i0, l.j1)) +
                            l.e * ((1.0f - l.c) * tableValue(l.i1, l.j0) + l.c * tableValue(l.i1, l.j1))) /
                           kIesPi;
        const float got = p.intensity(l.mid, IESProfile::bilinear);
        EXPECT_NEAR(got, want, 2e-4f * want);
        for (const Vector &d : l.mirrors) EXPECT_NEAR(p.intensity(d, IESProfile::bilinear), got, 1e-5f * got);
      }
    }
  }
}

// Without folding, the far side of a full table reads its own column.
TEST(IESProfileFiles, FullTurnIsNotFolded) {
  IESProfile p;
  ASSERT_FALSE(
      p.load(writeProfile("full.ies", kHeaders[1] + body(1, {0, 90, 180, 270, 360}, {0, 45, 90}), false).c_str())
          .error());
  EXPECT_FALSE(p.mirrorX || p.mirrorY || p.backHalf);
  EXPECT_NEAR(p.intensity(typeC(90.0f, 45.0f), IESProfile::bilinear), 130.0f / kIesPi, 1e-3f);
  EXPECT_NEAR(p.intensity(typeC(270.0f, 45.0f), IESProfile::bilinear), 150.0f / kIesPi, 1e-3f);
}

// One horizontal angle: every azimuth reads it.
TEST(IESProfileFiles, SingleHorizontalPlane) {
  IESProfile p;
  ASSERT_FALSE(p.load(writeProfile("one.ies", kHeaders[0] + body(1, {0}, {0, 45, 90}), false).c_str()).error());
  const float want = p.intensity(typeC(0.0f, 45.0f), IESProfile::bilinear);
  EXPECT_NEAR(want, 120.0f / kIesPi, 1e-3f);
  for (float h : {37.0f, 90.0f, 181.0f, 300.0f}) {
    EXPECT_NEAR(p.intensity(typeC(h, 45.0f), IESProfile::bilinear), want, 1e-5f) << h;
    EXPECT_NEAR(p.intensity(typeC(h, 45.0f), IESProfile::curved), want, 1e-5f) << h;
  }
}

// The curved mode passes through the table's nodes, stays between its
// neighbours for a table that rises monotonically, and is smooth where
// the bilinear one has a kink.
TEST(IESProfileFiles, CurvedModeThroughTheNodes) {
  const std::vector<float> v = {0, 10, 20, 30, 40, 50};
  std::string text = kHeaders[2];
  text += "1 1000 1 6 5 1 2 0 0 0\n1 1 10\n0 10 20 30 40 50\n0 90 180 270 360\n";
  for (int i = 0; i < 5; ++i) text += "10 20 40 80 160 320\n";
  IESProfile p;
  ASSERT_FALSE(p.load(writeProfile("curved.ies", text, false).c_str()).error());
  const float nodes[] = {10, 20, 40, 80, 160, 320};
  for (size_t j = 0; j < v.size(); ++j) {
    EXPECT_NEAR(p.intensity(typeC(45.0f, v[j]), IESProfile::curved) * kIesPi, nodes[j], 1e-3f * nodes[j]) << j;
  }
  for (float g : {5.0f, 15.0f, 25.0f, 35.0f, 45.0f}) {
    const size_t j = size_t(g / 10.0f);
    const float c = p.intensity(typeC(45.0f, g), IESProfile::curved) * kIesPi;
    const float b = p.intensity(typeC(45.0f, g), IESProfile::bilinear) * kIesPi;
    EXPECT_GT(c, nodes[j]) << g;
    EXPECT_LT(c, nodes[j + 1]) << g;
    // A convex table: the chord lies above the curve.
    EXPECT_LT(c, b) << g;
  }
}

TEST(IESProfileFiles, CurveSegmentByHand) {
  // Equal steps on a straight line: the curve is the line.
  const float x[4] = {0, 1, 2, 3}, y[4] = {0, 2, 4, 6};
  EXPECT_NEAR(LumoTextures::iesCurveSegment(x, y, 1.5f), 3.0f, 1e-6f);
  EXPECT_EQ(LumoTextures::iesCurveSegment(x, y, 1.0f), 2.0f);
  // A gap of no width keeps the first value.
  const float flat[4] = {0, 1, 1, 2};
  EXPECT_EQ(LumoTextures::iesCurveSegment(flat, y, 1.0f), 2.0f);
}

TEST(IESProfileFiles, OpeningClassesBySign) {
  struct Row {
    float w, l, h;
    int shape;
  };
  const Row rows[] = {
      {0, 0, 0, 0},   {1, 2, 0, 1},    {1, 2, 3, 1},   {0, 2, 0, 1},   {-1, 0, 0, 2}, {-1, 0, -1, 3},
      {-1, 0, 2, 4},  {0, 2, -1, 5},   {2, 0, -1, 6},  {-1, 2, 0, 7},  {-1, 2, 1, 7}, {1, -2, 0, 8},
      {-1, 2, -1, 9}, {1, -2, -1, 10}, {-1, -1, 0, 0}, {-1, -1, 1, 0}, {0, -1, 0, 0},
  };
  for (const Row &r : rows)
    EXPECT_EQ(IESProfile::shapeClass(r.w, r.l, r.h), r.shape) << r.w << " " << r.l << " " << r.h;
}

// A rectangle with a height samples W × L only; feet become meters, then
// scene units by the meters scale.
TEST(IESProfileFiles, OpeningPointsInSceneUnits) {
  IESProfile p;
  p.shape = 1;
  p.width = 2.0f;
  p.length = 1.0f;
  p.height = 5.0f;
  p.unit = IESProfile::feet;
  const Vector a = p.shapePoint(0.0f, 0.0f, 0.5f), b = p.shapePoint(0.75f, 1.0f, 1.0f);
  EXPECT_NEAR(a.x, -1.0f * 0.3048f / 0.5f, 1e-6f);
  EXPECT_NEAR(a.y, -0.5f * 0.3048f / 0.5f, 1e-6f);
  EXPECT_EQ(a.z, 0.0f);
  EXPECT_NEAR(b.x, 0.5f * 0.3048f, 1e-6f);
  EXPECT_NEAR(b.y, 0.5f * 0.3048f, 1e-6f);
  p.shape = 3; // a sphere of radius 1 (W = −2)
  p.width = -2.0f;
  p.unit = IESProfile::meters;
  for (float u : {0.1f, 0.5f, 0.9f}) EXPECT_NEAR(p.shapePoint(u, 0.3f, 1.0f).length(), 1.0f, 1e-5f);
}

TEST(IESProfileFiles, WithoutATableEveryDirectionIsOne) {
  IESProfile p;
  EXPECT_TRUE(p.empty());
  EXPECT_EQ(p.intensity(Vector(0.3f, 0.1f, -0.9f), IESProfile::curved), 1.0f);
  EXPECT_TRUE(p.load(nullptr).error());
  EXPECT_EQ(p.intensity(Vector(0.0f, 0.0f, -1.0f), IESProfile::bilinear), 1.0f);
}

} // namespace
