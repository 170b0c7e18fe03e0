// Snell refraction and the clear and frosted glass models: the refraction
// routine against the analytic angles, the depth limits, shadow and alpha
// modes, and the frosted lobe.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/brdf/base/glass_bsdf.h"
#include "plugins/brdf/base/refraction_routines.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"

using namespace LUtils;
using namespace brdftest;

namespace {

// The x component is the sine of the angle in both cases, so a refracted x can be checked straight
// against a sine, and the sign of z alone tells leaving from entering. An entering ray at 30
// degrees is (0.5, 0, -0.866).
Vector atAngle(float deg, bool leaving) {
  const float t = deg * float(testPi) / 180.0f;
  // Normal +z: an entering ray runs down, a leaving one up.
  return Vector(std::sin(t), 0.0f, leaving ? std::cos(t) : -std::cos(t));
}

TEST(Refraction, SnellTable) {
  // asin(1 / 1.55) is about 40.18 degrees. Two rows below sit half a degree to either side of it,
  // so this value has to match the ior of 1.55 they use.
  const float critical = float(std::asin(1.0 / 1.55) * 180.0 / testPi);
  ASSERT_NEAR(critical, 40.18f, 0.01f);
  struct Row {
    const char *what;
    float deg, ior;
    bool leaving;
    bool tir;
    double sinT; // the sine of the refracted direction, when not reflected
  };
  // Entering divides the sine by the ior, leaving multiplies it. Leaving at 60 degrees gives 0.866
  // * 1.55 = 1.34, above 1, hence total reflection. Entering at 60 degrees with ior 0.8 gives
  // 1.08, also above 1, but that row expects a refracted ray with its sine held at 0.95 and no
  // total reflection.
  const Row rows[] = {
      {"entering at 30", 30.0f, 1.55f, false, false, 0.5 / 1.55},
      {"entering at 80", 80.0f, 1.55f, false, false, std::sin(80.0 * testPi / 180) / 1.55},
      {"leaving below the critical angle", critical - 0.5f, 1.55f, true, false,
       std::sin((critical - 0.5) * testPi / 180) * 1.55},
      {"leaving beyond the critical angle", critical + 0.5f, 1.55f, true, true, 0.0},
      {"leaving at 60", 60.0f, 1.55f, true, true, 0.0},
      {"ior 1 entering", 45.0f, 1.0f, false, false, std::sin(45.0 * testPi / 180)},
      {"ior 1 leaving", 45.0f, 1.0f, true, false, std::sin(45.0 * testPi / 180)},
      {"grazing entry below ior 1", 60.0f, 0.8f, false, false, 0.95},
      {"along the normal", 0.0f, 1.55f, false, false, 0.0},
  };
  const Vector n(0.0f, 0.0f, 1.0f);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Vector d = atAngle(r.deg, r.leaving);
    Vector out;
    // The return value is true for total reflection, and out has to be a unit vector in that case
    // as well, holding the mirrored ray.
    EXPECT_EQ(refractDir(d, n, r.ior, out), r.tir);
    EXPECT_NEAR(out.length(), 1.0f, 1e-6f);
    if (r.tir) {
      // Mirroring about +z keeps x and flips z.
      EXPECT_NEAR(out.x, d.x, 1e-6f);
      EXPECT_NEAR(out.z, -d.z, 1e-6f);
      continue;
    }
    EXPECT_NEAR(out.x, r.sinT, 1e-6);
    EXPECT_NEAR(out.y, 0.0f, 1e-7f);
    // The ray keeps its side of the surface's plane.
    EXPECT_EQ(out.z > 0.0f, r.leaving);
  }
  // Below s^2 = 1e-6 the direction passes exactly as it came.
  const Vector nearNormal = normalize(Vector(0.0005f, 0.0f, -1.0f));
  Vector out;
  // The sine here is 0.0005, whose square 2.5e-7 lies under the limit. Refraction would have
  // shrunk x to about 0.00032, so the exact comparison below tells passing through from bending.
  EXPECT_FALSE(refractDir(nearNormal, n, 1.55f, out));
  EXPECT_EQ(out, nearNormal);
}

// Red differs from green and blue, so a filter that is dropped or has its channels swapped shows
// up. Fields not set here keep the defaults of GlassInputs.
GlassInputs clear(float ior = 1.5f) {
  GlassInputs in;
  in.color = Color(0.5f, 1.0f, 1.0f);
  in.ior = ior;
  return in;
}

TEST(GlassModel, TheChildRefractsFromTheHitPoint) {
  ModelScene s;
  setPlaneHit(s.rc(), 30.0f);
  // A hit point away from zero, so that a child origin left at zero cannot pass the check below.
  s.rc().hitPoint = Vector(1.0f, 2.0f, 3.0f);
  GlassBRDF g;
  g.setup(s.rc(), clear(1.55f));
  EXPECT_EQ(g.getNumSamples(s.rc(), 0), 0);
  EXPECT_EQ(g.getRenderChannels(), &RenderChannelsInfo::refractChannels);
  int id = 0;
  // Two steps in fixed order: getNewContext makes the child with its flags, filter and
  // probability, then setupContext gives it a direction and origin.
  LumoContext *child = g.getNewContext(s.rc(), id, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->rayFlags, 0x8004);
  EXPECT_EQ(child->filter, Color(0.5f, 1.0f, 1.0f));
  EXPECT_EQ(child->probability, 1e18f);
  EXPECT_EQ(g.setupContext(s.rc(), *child, 0.0f, 0), 1.0f);
  // The 30 degree view has a sine of 0.5, so entering glass of 1.55 leaves x at about 0.3226.
  EXPECT_NEAR(child->unitDirection.x, 0.5f / 1.55f, 1e-6f);
  EXPECT_EQ(child->rayOrigin, s.rc().hitPoint);
  EXPECT_EQ(child->nearT, 0.0);
  EXPECT_EQ(child->directionDifferentials()[0], Vector(0, 0, 0));
}

// Two limits act separately. From ray depth 150 on there is no child, whatever the material depth.
// At the material depth there still is a child, but it goes straight on instead of bending, so
// glass past the limit does not turn opaque.
TEST(GlassModel, DepthLimits) {
  struct Row {
    int depth, maxDepth;
    bool child, straight;
  };
  // The pairs 149/150 and 2/2 sit right at the limits. The last row is past both, and there the
  // missing child wins over the straight one.
  for (const Row &r : {Row{0, 2, true, false}, Row{2, 2, true, true}, Row{149, 200, true, false},
                       Row{150, 200, false, false}, Row{151, 2, false, false}}) {
    SCOPED_TRACE(testing::Message() << "depth " << r.depth << " max " << r.maxDepth);
    ModelScene s;
    setPlaneHit(s.rc(), 30.0f);
    s.rc().rayLevel = r.depth;
    s.sd.params.options.mtl_maxDepth = r.maxDepth;
    GlassBRDF g;
    g.setup(s.rc(), clear());
    EXPECT_EQ(g.wantsChild(s.rc()), r.child);
    // The core itself spawns nothing past its own ray depth.
    if (!r.child || r.depth > 64) continue;
    int id = 0;
    LumoContext *child = g.getNewContext(s.rc(), id, 0);
    ASSERT_NE(child, nullptr);
    g.setupContext(s.rc(), *child, 0.0f, 0);
    // A straight child has exactly the incoming direction; a bent one has x = 0.5 / 1.5, about
    // 0.333.
    if (r.straight) EXPECT_EQ(child->unitDirection, s.rc().unitDirection);
    else EXPECT_NEAR(child->unitDirection.x, 0.5f / 1.5f, 1e-6f);
  }
}

TEST(GlassModel, WhenNoChildIsMade) {
  struct Row {
    const char *what;
    int trace, giRay, caustics, reflRefr;
    float cutoff;
    bool child;
  };
  // A GI ray needs refractive caustics switched on to go through the glass, while the switches for
  // refractions and for reflection and refraction stop the child of an ordinary ray too.
  const Row rows[] = {
      {"default", 1, 0, 1, 1, 0.01f, true},
      {"refractions off", 0, 0, 1, 1, 0.01f, false},
      {"GI ray without refractive caustics", 1, 1, 0, 1, 0.01f, false},
      {"GI ray with refractive caustics", 1, 1, 1, 1, 0.01f, true},
      {"reflection and refraction off", 1, 0, 1, 0, 0.01f, false},
      {"cutoff at the filter's mean", 1, 0, 1, 1, 2.0f / 3.0f, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    ModelScene s;
    s.rc().rayFlags = r.giRay ? LumoContext::flagGI : 0;
    s.sd.params.gi.refract_caustics = r.caustics;
    s.sd.params.options.mtl_reflectionRefraction = r.reflRefr;
    GlassInputs in = clear();
    // The mean of this filter is 2/3, the same value as the cutoff in the last row, which pins
    // down that a filter equal to the cutoff is already dropped.
    in.color = Color(1.0f, 1.0f, 0.0f);
    in.traceRefractions = r.trace;
    in.cutoff = r.cutoff;
    GlassBRDF g;
    g.setup(s.rc(), in);
    int id = 0;
    EXPECT_EQ(g.getNewContext(s.rc(), id, 0) != nullptr, r.child);
  }
}

TEST(GlassModel, ShadowsAlphaAndLightPassing) {
  ModelScene s;
  GlassInputs in = clear();
  in.transparency = Color(0.25f);
  in.color = Color(0.8f);
  GlassBRDF g;
  g.setup(s.rc(), in);
  // Colour times the part not passed by the transparency: 0.8 * (1 - 0.25) = 0.6.
  const Color filter(0.6f);
  Color mult(1.0f), light(1.0f), orig(1.0f);
  // The glass adds no light of its own here: the returned colour is black and the running
  // multiplier is scaled by the transparency. eval below treats orig the same way.
  EXPECT_EQ(g.getLightMult(mult), Color(0.0f));
  EXPECT_EQ(mult, Color(0.25f));
  EXPECT_EQ(g.eval(s.rc(), Vector(0, 0, 1), light, orig, 1.0f, 3), Color(0.0f));
  EXPECT_EQ(orig, Color(0.25f));
  EXPECT_EQ(g.getTransparency(s.rc()), Color(0.25f));
  // With affect_shadows a shadow ray is tinted by the refraction filter.
  in.affectShadows = 1;
  s.rc().rayFlags = LumoContext::flagShadow;
  s.rc().probability = 0.5f;
  // setup has to run again after the inputs, ray flags and probability change, since shadowMode
  // and childProbability are checked as the values it leaves in the model.
  g.setup(s.rc(), in);
  EXPECT_EQ(g.shadowMode, 1);
  EXPECT_EQ(g.childProbability, 0.5f);
  mult = Color(1.0f);
  g.getLightMult(mult);
  EXPECT_NEAR(mult.r, filter.r, 1e-6f);
  EXPECT_NEAR(g.getTransparency(s.rc()).r, filter.r, 1e-6f);
  // Opacity follows the tinted transparency in this mode: 1 - 0.6 = 0.4.
  EXPECT_NEAR(g.getOpacity(s.rc(), 1).r, 0.4f, 1e-6f);

  struct Row {
    const char *what;
    int affectAlpha, rayFlags, giBounce;
    float want;
  };
  // 0.75 is one minus the transparency of 0.25. affect_alpha hands the alpha over to the caller
  // just while no GI bounce, GI flag or mask bit is present; a refraction flag does not cancel it.
  const Row rows[] = {
      {"own opacity without affect_alpha", 0, 0, 0, 0.75f},
      {"the caller's alpha", 1, 0, 0, 1.0f},
      {"own opacity after a GI bounce", 1, 0, 1, 0.75f},
      {"own opacity for GI rays", 1, LumoContext::flagGI, 0, 0.75f},
      {"own opacity for rays of the mask", 1, 1 << 18, 0, 0.75f},
      {"the caller's alpha for a refraction ray", 1, LumoContext::flagRefraction, 0, 1.0f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    // A fresh scene per row keeps the flags and bounce count of one row out of the next.
    ModelScene t;
    GlassInputs a = clear();
    a.transparency = Color(0.25f);
    a.affectAlpha = r.affectAlpha;
    t.rc().rayFlags = r.rayFlags;
    t.rc().giBounce = r.giBounce;
    GlassBRDF m;
    m.setup(t.rc(), a);
    EXPECT_NEAR(m.getOpacity(t.rc(), 1).g, r.want, 1e-6f);
  }
}

TEST(GlossyGlassModel, SamplesAndLobes) {
  ModelScene s;
  setPlaneHit(s.rc(), 30.0f);
  GlassInputs in = clear(1.0f);
  in.glossiness = 0.8f;
  in.subdivs = 3;
  GlossyGlassBRDF g;
  g.setup(s.rc(), in);
  // The count is subdivs squared: 3 * 3 = 9.
  EXPECT_EQ(g.getNumSamples(s.rc(), 0), 9);
  // The count drops without another setup, so the flag is looked at when the samples are asked
  // for.
  s.rc().rayFlags = LumoContext::flagNoSampling;
  EXPECT_EQ(g.getNumSamples(s.rc(), 0), 0);
  s.rc().rayFlags = 0;
  int id = 0;
  LumoContext *child = g.getNewContext(s.rc(), id, 0);
  ASSERT_NE(child, nullptr);
  // ior 1: a lobe about the incoming direction; no probability is written.
  child->probability = 7.0f;
  // Averages the cosine between the drawn and the incoming direction. Above 0.9 means the lobe
  // stays tight around the ray; below 1 means the directions really scatter.
  double mean = 0.0;
  for (int i = 0; i < 64; ++i) {
    // Key and index are set before setupContext, and the value passed in is drawn with the same
    // pair, so the child describes one consistent sample.
    child->dmcKey = 4;
    child->dmcIndex = uint32_t(i);
    EXPECT_EQ(g.setupContext(s.rc(), *child, dmcValue(4, uint32_t(i), 0), 0), 1.0f);
    mean += dotf(child->unitDirection, s.rc().unitDirection) / 64.0;
  }
  EXPECT_EQ(child->probability, 7.0f);
  EXPECT_GT(mean, 0.9);
  EXPECT_LT(mean, 1.0);
  // glossiness above 0.9999 is clear glass: no samples, the one refracted ray.
  in.glossiness = 0.99995f;
  in.ior = 1.5f;
  // Changed inputs reach the model through setup alone, so it is called again before the clear
  // case is checked.
  g.setup(s.rc(), in);
  EXPECT_EQ(g.getNumSamples(s.rc(), 0), 0);
  child = g.getNewContext(s.rc(), id, 0);
  ASSERT_NE(child, nullptr);
  // The sample value 0.3 must not move the ray: x is still 0.5 / 1.5.
  g.setupContext(s.rc(), *child, 0.3f, 0);
  EXPECT_NEAR(child->unitDirection.x, 0.5f / 1.5f, 1e-6f);
}

TEST(GlossyGlassModel, TotalReflectionTakesNoSamples) {
  ModelScene s;
  // Leaving the glass at 60 degrees: beyond the critical angle.
  setPlaneHit(s.rc(), 60.0f, true);
  s.rc().normal = s.rc().gnormal = Vector(0, 0, 1);
  GlassInputs in = clear(1.55f);
  GlossyGlassBRDF g;
  g.setup(s.rc(), in);
  int id = 0;
  LumoContext *child = g.getNewContext(s.rc(), id, 0);
  ASSERT_NE(child, nullptr);
  // The sine would be 0.866 * 1.55 = 1.34. The flag is read after getNewContext, and with it set
  // the sample count is zero, as there is one mirrored ray to follow.
  EXPECT_TRUE(g.totalReflection);
  EXPECT_EQ(g.getNumSamples(s.rc(), 0), 0);
  g.setupContext(s.rc(), *child, 0.3f, 0);
  // The ray came up through the surface with positive z, so a negative z means it was turned back
  // into the glass.
  EXPECT_LT(child->unitDirection.z, 0.0f);
}

TEST(GlassModel, TheMediumsIndexReplacesTheIor) {
  ModelScene s;
  GlassBRDF g;
  g.setup(s.rc(), clear(1.5f));
  EXPECT_EQ(g.ior, 1.5f);
  // Entering glass from a medium of index 1.25: the relative index of the
  // surface (inside 1, the object having no medium of its own, over 1.25).
  ClearMedium water(1.25f);
  s.rc().updateMedia(&water, 1, 1);
  ASSERT_EQ(s.rc().currentVolume(), &water);
  // The medium must be in place before setup. With it present the input of 1.5 is ignored and ior
  // becomes 1 / 1.25 = 0.8; without one, as above, the input is kept.
  g.setup(s.rc(), clear(1.5f));
  EXPECT_FLOAT_EQ(g.ior, s.rc().getRelativeIOR());
  EXPECT_FLOAT_EQ(g.ior, 1.0f / 1.25f);
}

} // namespace
