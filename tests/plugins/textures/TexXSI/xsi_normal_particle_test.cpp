// The XSI normal map's decoding and tangent frame, the particle sprite's
// falloff and shapes, the billboard's constant colour, and the open
// divisions of these and the incidence texture, which stay finite.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "plugins/textures/TexXSI/tex_xsi_normal_map.h"
#include "plugins/textures/TexXSI/xsi_incidence.h"
#include "plugins/textures/TexXSI/xsi_noise.h"
#include "plugins/textures/TexXSI/xsi_particles.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

// Compares channel by channel with non-fatal checks, so one wrong result reports each channel that
// is off, along with any SCOPED_TRACE row that is active. The default tolerance suits plain
// arithmetic; rows built on pow, exp or sqrt pass a looser one.
void expectRgba(const AColor &c, float r, float g, float b, float a, float tol = 1e-6f) {
  EXPECT_NEAR(c.color.r, r, tol);
  EXPECT_NEAR(c.color.g, g, tol);
  EXPECT_NEAR(c.color.b, b, tol);
  EXPECT_NEAR(c.alpha, a, tol);
}

// One map texel and one tangent texel, both given as colours, with the vector that should come
// back in r, g, b. The alpha of the map does not reach the result: the test expects alpha 0 in
// every row.
struct NormalMapRow {
  AColor map, tangent;
  float dirRed; // < 0: dir_tex unconnected
  int unbiased;
  Vector expected;
};

TEST(TexXSINormalMap, DecodesInTheTangentFrame) {
  // Biased channels decode as 2c - 1, so 0.75 becomes 0.5 and the tangent (1, 0.5, 0.5) becomes T
  // = (1, 0, 0). With N = (0, 0, 1) the bitangent is (0, 1, 0), and the result is M.x·T + M.y·B +
  // M.z·N. In the row with the tangent along the normal, M = (0.5, 0.5, 0.5) gives 0.5·T + 0.5·N =
  // (0, 0, 1), which shows that the sum is not normalised.
  const NormalMapRow rows[] = {
      // A flat map gives the normal.
      {AColor(0.5f, 0.5f, 1.0f, 0.7f), AColor(1.0f, 0.5f, 0.5f, 1.0f), -1.0f, 0, Vector(0.0f, 0.0f, 1.0f)},
      {AColor(0.75f, 0.5f, 1.0f, 1.0f), AColor(1.0f, 0.5f, 0.5f, 1.0f), -1.0f, 0, Vector(0.5f, 0.0f, 1.0f)},
      {AColor(0.5f, 0.75f, 1.0f, 1.0f), AColor(1.0f, 0.5f, 0.5f, 1.0f), -1.0f, 0, Vector(0.0f, 0.5f, 1.0f)},
      // A dir_tex red of 0 mirrors the tangent-plane part.
      {AColor(0.75f, 0.75f, 1.0f, 1.0f), AColor(1.0f, 0.5f, 0.5f, 1.0f), 0.0f, 0, Vector(-0.5f, -0.5f, 1.0f)},
      // Unbiased decoding tilts the flat colour towards T and B.
      {AColor(0.5f, 0.5f, 1.0f, 1.0f), AColor(1.0f, 0.0f, 0.0f, 1.0f), -1.0f, 1, Vector(0.5f, 0.5f, 1.0f)},
      // A tangent along the normal has no bitangent; without a tangent only
      // M.z·N is left.
      {AColor(0.75f, 0.75f, 0.75f, 1.0f), AColor(0.5f, 0.5f, 1.0f, 1.0f), -1.0f, 0, Vector(0.0f, 0.0f, 1.0f)},
      {AColor(0.75f, 0.75f, 0.75f, 1.0f), AColor(0.5f, 0.5f, 0.5f, 1.0f), -1.0f, 0, Vector(0.0f, 0.0f, 0.5f)},
  };
  for (const NormalMapRow &r : rows) {
    InputTexture map(r.map), tangent(r.tangent), dir(AColor(r.dirRed, 0.0f, 0.0f, 1.0f));
    // A new harness for each row keeps a dir_tex link from one row out of the next, where the
    // input has to be unconnected.
    TexHarness<TexXSINormalMap> t;
    t.setLink("xsi_color", &map);
    t.setLink("tangents", &tangent);
    if (r.dirRed >= 0.0f) t.setLink("dir_tex", &dir);
    t.setInt("TangentsAreUnbiased", r.unbiased);
    t.start();
    FixtureContext rc;
    // With the normal on +z, the expected x, y and z read directly as the T, B and N parts for the
    // rows whose tangent is +x.
    rc.normal = Vector(0.0f, 0.0f, 1.0f);
    expectRgba(t->evalColorUVW(rc, Vector(0.0f, 0.0f, 0.0f)), r.expected.x, r.expected.y, r.expected.z, 0.0f);
  }
  // With nothing connected the bounds still span 0 to 1, although the evaluated colour is zero in
  // all four channels.
  TexHarness<TexXSINormalMap> none;
  none.start();
  AColor lo, hi;
  none->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(hi, AColor(1.0f, 1.0f, 1.0f, 1.0f));
  FixtureContext rc;
  expectRgba(none->evalColorUVW(rc, Vector(0.0f, 0.0f, 0.0f)), 0.0f, 0.0f, 0.0f, 0.0f);
}

// A shade instance whose object space swaps x and y and whose way back
// doubles every direction.
class SwappingShadeInstance : public PluginBase {
public:
  // Hands out the address of a member, so the interface lives exactly as long as the instance;
  // other ids go to the base class.
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_OBJECT_SHADE_INSTANCE_ID ? &mapping : PluginBase::newInterface(id);
  }
  // The two vector mappings are deliberately not inverses of each other: a swap on the way in and
  // a doubling on the way out leave separate traces in the result. Points pass through unchanged.
  struct Mapping : ObjectShadeInstance {
    Vector &getObjectPoint(Vector &out, const LumoContext &rc) override { return out = rc.hitPoint; }
    Vector &worldToObjectVector(Vector &out, const LumoContext &, const Vector &v) override {
      return out = Vector(v.y, v.x, v.z);
    }
    Vector &worldToObjectPoint(Vector &out, const LumoContext &, const Vector &p) override { return out = p; }
    Vector &objectToWorldVector(Vector &out, const LumoContext &, const Vector &v) override { return out = v * 2.0f; }
    Vector &objectToWorldPoint(Vector &out, const LumoContext &, const Vector &p) override { return out = p; }
    Vector &getVelocity(Vector &out, const LumoContext &) override { return out = Vector(0.0f, 0.0f, 0.0f); }
    Vector &getWorldPoint(Vector &out, const LumoContext &rc) override { return out = rc.hitPoint; }
  } mapping;
};

// The tangent goes to object space before the frame is built; the result
// comes back to world space.
TEST(TexXSINormalMap, FrameInTheObjectsSpace) {
  // Without the swap the result would be (1, 0, 2), and without the doubling (0, 0.5, 1), so a
  // missing step in either direction shows. The normal (0, 0, 1) is the same before and after the
  // swap.
  InputTexture map(AColor(0.75f, 0.5f, 1.0f, 1.0f)), tangent(AColor(1.0f, 0.5f, 0.5f, 1.0f));
  TexHarness<TexXSINormalMap> t;
  t.setLink("xsi_color", &map);
  t.setLink("tangents", &tangent);
  t.start();
  SwappingShadeInstance instance;
  FixtureContext rc;
  rc.normal = Vector(0.0f, 0.0f, 1.0f);
  rc.setShadeInstance(&instance);
  // T = (0, 1, 0) in object space, M = (0.5, 0, 1): R = (0, 0.5, 1), doubled.
  expectRgba(t->evalColorUVW(rc, Vector(0.0f, 0.0f, 0.0f)), 0.0f, 1.0f, 2.0f, 0.0f);
}

// Evaluates the sprite at one texture coordinate, with (0.5, 0.5) as its centre. The caller sets
// the parameters and calls start() first.
AColor sprite(TexHarness<TexParticleShape> &t, float u, float v) {
  FixtureContext rc;
  return t->evalColorUVW(rc, Vector(u, v, 0.0f));
}

TEST(TexParticleShape, DefaultsLeaveTheColour) {
  TexHarness<TexParticleShape> t;
  t.start();
  // An off-centre point, so that a falloff or shape active by default would show in the alpha.
  expectRgba(sprite(t, 0.1f, 0.9f), 0.5f, 0.5f, 0.5f, 1.0f);
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(hi, AColor(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST(TexParticleShape, FalloffWindowAndCurves) {
  struct Row {
    int type;
    float start, end, u, v, alpha;
  };
  // The rows set Exponent to 0, yet the expected power is 0.001. The result is about 0.00069, far
  // enough above the 1e-5 tolerance to be told from the 0 that a power of 0 would give.
  const float cubicAtHalf = 1.0f - std::pow(0.5f, 0.001f);
  // GaussRate 1: (1 - e^(-4 l)) / (1 - e^(-4)) at l = 0.5.
  const float gaussAtHalf = float((1.0 - std::exp(-2.0)) / (1.0 - std::exp(-4.0)));
  // The radius is twice the distance from the centre: u = 0.75 gives r = 0.5, and a corner gives
  // √2, past the window, where alpha clamps. Swapping start and end inverts the falloff: 0 at the
  // centre, 1 at the corner. Types 0 and 7 leave alpha at 1.
  const Row rows[] = {{1, 0.0f, 1.0f, 0.5f, 0.5f, 1.0f},         {1, 0.0f, 1.0f, 0.75f, 0.5f, 0.5f},
                      {1, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f},         {1, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f},
                      {1, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f},         {1, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
                      {2, 0.0f, 1.0f, 0.75f, 0.5f, 0.75f},       {3, 0.0f, 1.0f, 0.75f, 0.5f, std::sqrt(0.5f)},
                      {4, 0.0f, 1.0f, 0.75f, 0.5f, cubicAtHalf}, {5, 0.0f, 1.0f, 0.75f, 0.5f, 0.5f},
                      {6, 0.0f, 1.0f, 0.75f, 0.5f, gaussAtHalf}, {7, 0.0f, 1.0f, 0.75f, 0.5f, 1.0f},
                      {0, 0.0f, 1.0f, 0.75f, 0.5f, 1.0f}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.type);
    TexHarness<TexParticleShape> t;
    t.setInt("Falloff", r.type);
    t.setFloat("FalloffStart", r.start);
    t.setFloat("FalloffEnd", r.end);
    t.setFloat("Exponent", 0.0);
    t.start();
    expectRgba(sprite(t, r.u, r.v), 0.5f, 0.5f, 0.5f, r.alpha, 1e-5f);
  }
}

TEST(TexParticleShape, Shapes) {
  struct Row {
    int shape;
    float u, v, alpha;
  };
  // Shape 1 at u = 0.85 has r = 0.7, so (1 - 1/0.7)·0.4/(0.4 - 1) is about 0.286; the same formula
  // exceeds 1 at r = 0.1 and is clamped. Shape 4 depends on direction: r = 0.8 gives 1 along v but
  // about 0.005 along u. Shape 9 has no rule and leaves alpha at 1.
  const Row rows[] = {{1, 0.55f, 0.5f, 1.0f},
                      {1, 1.0f, 0.5f, 0.0f},
                      {1, 0.0f, 0.0f, 0.0f},
                      {1, 0.85f, 0.5f, (1.0f - 1.0f / 0.7f) * 0.4f / (0.4f - 1.0f)},
                      {3, 0.75f, 0.5f, 1.0f},
                      {3, 0.5f, 0.75f, 1.0f},
                      {3, 0.75f, 0.75f, 0.0f},
                      {3, 0.5f, 0.5f, 1.0f},
                      {5, 0.5f, 0.5f, 1.0f},
                      {5, 0.55f, 0.5f, 1.0f - 0.5f / std::sqrt(2.0f)},
                      {5, 0.8f, 0.5f, 0.0f},
                      {4, 0.5f, 0.1f, 1.0f},
                      {4, 0.9f, 0.5f, (1.0f - 1.0f / 0.8f) * 0.02f / (0.02f - 1.0f)},
                      {2, 0.5f, 0.5f, 0.0f},
                      {2, 0.75f, 0.5f, std::sqrt(0.5f)},
                      {9, 0.2f, 0.2f, 1.0f}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.shape);
    TexHarness<TexParticleShape> t;
    t.setInt("Shape", r.shape);
    t.start();
    expectRgba(sprite(t, r.u, r.v), 0.5f, 0.5f, 0.5f, r.alpha, 1e-5f);
  }
  // Sine 11 at the centre: sin(11·π/2) = -1, raised to 0; at r = 0.5,
  // sin(11·π/4) = 1/√2.
}

TEST(TexParticleShape, NoiseShapesStayInTheUnitRange) {
  for (int shape : {6, 7, 8}) {
    SCOPED_TRACE(shape);
    TexHarness<TexParticleShape> t;
    t.setInt("Shape", shape);
    t.start();
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i <= 20; i++)
      for (int j = 0; j <= 20; j++) {
        const float a = sprite(t, i / 20.0f, j / 20.0f).alpha;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
      }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LT(hi, 1.0f);
    // A constant alpha would pass both range checks, so the spread is tested too.
    EXPECT_GT(hi - lo, 0.01f);
  }
}

// The divisions that the rules leave open give finite values: a zero custom
// vector, a tangent without length, turbulence without an octave, fractal
// noise without granularity, and octave counts past 32.
TEST(XsiOpenDivisions, GiveFiniteValues) {
  // Applies the given settings before start() and returns the alpha at a fixed point, using a
  // fresh harness per call so that no setting carries over.
  auto particle = [](std::function<void(TexHarness<TexParticleShape> &)> set) {
    TexHarness<TexParticleShape> t;
    set(t);
    t.start();
    return sprite(t, 0.3f, 0.6f).alpha;
  };
  // The same point (0.3, 0.6) in centred coordinates, about (-0.4, 0.2), for the row that calls
  // the noise directly.
  const float dx = 2.0f * (0.3f - 0.5f), dy = 2.0f * (0.6f - 0.5f);
  struct Row {
    const char *what;
    float value, expected;
  };
  TexHarness<TexSurfIncidence> incidence;
  incidence.setInt("inc_mode", 8);
  incidence.start();
  FixtureContext rc;
  TexHarness<TexXSINormalMap> normalMap;
  InputTexture map(AColor(0.5f, 0.5f, 0.8f, 1.0f));
  normalMap.setLink("xsi_color", &map);
  normalMap.start();
  // Must be set before the rows are built, because their initialisers already run the evaluations.
  // The blue of 0.8 decodes to 0.6, and with no tangent only 0.6·N remains.
  rc.normal = Vector(0.0f, 0.0f, 1.0f);
  const Row rows[] = {
      {"zero custom vector", incidence->getTexFloat(rc), 0.0f},
      {"unconnected tangent", normalMap->evalColorUVW(rc, Vector(0.0f, 0.0f, 0.0f)).color.b, 0.6f},
      {"turbulence with equal bands", particle([](auto &t) {
         t.setInt("Shape", 7);
         t.setFloat("TurbHiFreq", 1.0);
       }),
       0.0f},
      {"turbulence without bands", particle([](auto &t) {
         t.setInt("Shape", 7);
         t.setFloat("TurbLoFreq", 0.0);
         t.setFloat("TurbHiFreq", 0.0);
       }),
       0.0f},
      {"fractal without granularity", particle([](auto &t) {
         // The expected value is a single noise sample at 0.4 times the centred point, about
         // (-0.16, 0.08, 0).
         t.setInt("Shape", 8);
         t.setFloat("FracGranular", 0.0);
       }),
       xsiValueNoise(dx * 0.4f, dy * 0.4f, 0.0f)},
      {"fractal of many octaves", particle([](auto &t) {
         // A billion octaves must give the same alpha as 32. Both sides come from the same shape,
         // so this row checks the cap and not the noise value itself.
         t.setInt("Shape", 8);
         t.setInt("FracOctave", 1000000000);
       }),
       particle([](auto &t) {
         t.setInt("Shape", 8);
         t.setInt("FracOctave", 32);
       })},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    // Checked apart from the comparison, since the expected value of the octave row is itself
    // computed by the texture.
    EXPECT_TRUE(std::isfinite(r.value));
    EXPECT_NEAR(r.value, r.expected, 1e-6f);
  }
}

TEST(TexBillboardParticle, IsAlwaysDarkRed) {
  // The connected colour, shading and burn are all set away from the result, so any influence they
  // had would show.
  InputTexture c(AColor(0.1f, 0.9f, 0.9f, 0.2f));
  TexHarness<TexBillboardParticle> t;
  t.setLink("clr_txt", &c);
  t.setInt("UseShading", 1);
  t.setFloat("ColourBurn", 3.0);
  t.start();
  FixtureContext rc;
  expectRgba(t->evalColorUVW(rc, Vector(0.3f, 0.2f, 0.0f)), 0.5f, 0.0f, 0.0f, 1.0f);
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  // Both bounds equal the constant exactly, so the reported range has no width.
  EXPECT_EQ(lo, AColor(0.5f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(hi, AColor(0.5f, 0.0f, 0.0f, 1.0f));
}

} // namespace
