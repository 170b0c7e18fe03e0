// The SSS2 model against closed forms: the diffuse Fresnel fit, the albedo
// table re-evaluated in double, the dipole profile's integral against the
// total diffuse reflectance, the phase function's integral, the cluster
// tree over packed samples and the shadow-ray transparency.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "lumo/shading/irradiance_map.h"
#include "plugins/brdf/base/sss2_bsdf.h"
#include "plugins/brdf/base/sss2_light_map.h"
#include "plugins/brdf/base/sss2_profile.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"

using namespace LUtils;

namespace {

// The diffusion reflectance (with the closed-form single share) in double.
double sss2ReflectanceInDouble(double a, double A, int single, double cs, double g, double W) {
  // At a = 1, q is 0 and the diffusion part is exactly 1; at a = 0 it is 0. With single set, the
  // code below divides by q and by a, so a must then lie strictly between 0 and 1.
  const double q = std::sqrt(3.0 * (1.0 - a));
  double r = 0.5 * a * (1.0 + std::exp(-4.0 / 3.0 * A * q)) * std::exp(-q);
  if (single) {
    const double u = cs / q * a, t = u / (1.0 - g);
    // u is the reduced scattering coefficient and t the unreduced one; (1 - a) / a * u is the
    // absorption. The quotient is thus the albedo of a single scattering event, weighted by W.
    r += W * t / ((1.0 - a) / a * u + t);
  }
  return r;
}

TEST(SSS2Profile, DiffuseFresnelFitAndInternalReflection) {
  EXPECT_NEAR(sss2Fdr(1.3f), 0.4448f, 1e-3f);
  // A is (1 + Fdr) / (1 - Fdr): 1.4448 / 0.5552 is about 2.603.
  EXPECT_NEAR(sss2A(sss2Fdr(1.3f)), 2.603f, 1e-3f);
  // Below an index of 1 the other fit holds.
  const double e = 0.8;
  EXPECT_NEAR(sss2Fdr(0.8f), 0.7099 / e - 0.4399 - 0.3319 / (e * e) + 0.0636 / (e * e * e), 1e-5);
  EXPECT_DOUBLE_EQ(sss2G(1.0f), 0.07385602593421936);
  // The closed form tends to the constant as the index comes down to 1.
  EXPECT_NEAR(sss2G(1.0001f), 0.07385602593421936, 2e-3);
}

TEST(SSS2Profile, EveryAlbedoRowReproducesItsReflectance) {
  struct Row {
    int single;
    float g;
    float scale;
  };
  for (const Row &r : {Row{0, 0.0f, 0.01f}, Row{1, 0.0f, 0.01f}, Row{1, 0.6f, 0.2f}}) {
    SSS2TableModel m;
    m.A = sss2A(sss2Fdr(1.5f));
    m.single = r.single;
    for (float &c : m.channelScale) c = r.scale;
    // The third channel gets three times the scale of the others, so with single scattering on, a
    // table built from the wrong channel's scale would miss its reflectance.
    m.channelScale[2] = r.scale * 3.0f;
    m.g = r.g;
    m.W = float(2.0 * (1.0 - r.g) * sss2G(1.5f));
    float table[sss2TableRows][3];
    sss2BuildAlbedoTable(m, table);
    for (int i = 0; i < sss2TableRows; ++i)
      for (int c = 0; c < 3; ++c) {
        // Row i holds the albedo whose reflectance is i / 128, so putting the entry back through
        // the forward formula must return that fraction.
        const double R = sss2ReflectanceInDouble(table[i][c], m.A, r.single, m.channelScale[c], m.g, m.W);
        EXPECT_NEAR(R, i / 128.0, 1e-4) << "row " << i << " channel " << c << " single " << r.single;
      }
    EXPECT_EQ(sss2LookupAlbedo(table, 0, 0.0f), table[0][0]);
    EXPECT_EQ(sss2LookupAlbedo(table, 1, 1.0f), table[128][1]);
    // The lookup is linear between rows: 0.5 + 0.25 / 128 lies a quarter of the way from row 64 to
    // row 65. The ends 0 and 1 hit rows 0 and 128 exactly.
    EXPECT_FLOAT_EQ(sss2LookupAlbedo(table, 2, 0.5f + 0.25f / 128.0f), table[64][2] * 0.75f + table[65][2] * 0.25f);
  }
}

TEST(SSS2Profile, TheDipoleProfileIntegratesToTheTotalReflectance) {
  const float A = sss2A(sss2Fdr(1.3f));
  for (float alphaP : {0.2f, 0.6f, 0.9f, 0.99f}) {
    const float sigmaTr = 2.0f;
    // With alphaP = 0.9 the root is 0.548, so sigmaTp is about 3.65 and zr, one mean free path,
    // about 0.274. alphaP must stay below 1 or the root is zero.
    const float sigmaTp = sigmaTr / std::sqrt(3.0f * (1.0f - alphaP));
    const float zr = 1.0f / sigmaTp, zv = zr + 4.0f * A / (3.0f * sigmaTp);
    // Trapezoids on a logarithmic radius grid from far inside zr to far out.
    double sum = 0.0, prevR = 0.0, prevF = 0.0;
    for (int i = 0; i <= 20000; ++i) {
      // Eight decades, from 1e-6 to 100. Even steps would need far more points to resolve the
      // profile close to zr and still reach its tail.
      const double r = 1e-6 * std::pow(10.0, i * 8.0 / 20000.0);
      // 2 pi r turns the profile into a ring's share. The last division by pi removes a factor
      // that sss2DipoleProfile carries, so that the sum compares directly with sss2Reflectance.
      const double f = 2.0 * M_PI * r * sss2DipoleProfile(float(r * r), alphaP, sigmaTr, zr, zv) / M_PI;
      if (i > 0) sum += 0.5 * (f + prevF) * (r - prevR);
      prevR = r;
      prevF = f;
    }
    const double Rd = sss2Reflectance(alphaP, A);
    EXPECT_NEAR(sum / Rd, 1.0, 0.01) << alphaP;
  }
}

TEST(SSS2Profile, ThePhaseFunctionIntegratesToFourPi) {
  for (float g : {0.0f, 0.5f, -0.3f, 0.8f}) {
    double sum = 0.0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
      // Midpoints of equal steps over the cosine from -1 to 1; the azimuth adds the factor 2 pi
      // below. A total of 4 pi means the function averages 1 over the sphere, unlike a phase
      // function normalised to 1.
      const double mu = -1.0 + (i + 0.5) * 2.0 / n;
      sum += sss2Phase(g, float(mu)) * 2.0 / n;
    }
    EXPECT_NEAR(2.0 * M_PI * sum, 4.0 * M_PI, 1e-3) << g;
  }
}

TEST(SSS2LightMap, PackedIrradianceKeepsEachChannelWithinAFraction) {
  for (const Color &c : {Color(1.0f, 0.5f, 0.25f), Color(3e-5f, 2e-5f, 1e-6f), Color(700.0f, 0.0f, 699.0f)}) {
    const Color d = unpackIrradiance(packIrradiance(c));
    // The error allowed is a fraction of the largest channel, not of each one: for (700, 0, 699) a
    // channel may be off by about 10.9, so a weak channel beside a strong one can lose most of its
    // precision.
    const float m = std::fmax(c.r, std::fmax(c.g, c.b));
    EXPECT_NEAR(d.r, c.r, m / 64.0f);
    EXPECT_NEAR(d.g, c.g, m / 64.0f);
    EXPECT_NEAR(d.b, c.b, m / 64.0f);
  }
  EXPECT_EQ(unpackIrradiance(0).r, 0.0f);
}

// Samples on a grid of the plane z = 0, all of irradiance e.
std::vector<IrradianceSample> gridSamples(int n, float step, const Color &e) {
  std::vector<IrradianceSample> s(size_t(n * n));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      IrradianceSample &a = s[size_t(y * n + x)];
      a.position = Vector(x * step, y * step, 0.0f);
      a.packed = packIrradiance(e);
    }
  return s;
}

// The pointers lead into s, so the vector must outlive them and must not grow or be reassigned
// while they are in use.
std::vector<IrradianceSample *> pointers(std::vector<IrradianceSample> &s) {
  std::vector<IrradianceSample *> p;
  for (IrradianceSample &a : s) p.push_back(&a);
  return p;
}

// The same relations as in the profile integral above, with equal channels. For alphaP 0.8,
// sigmaTr 1 and A 2 they give zr of about 0.775 and zv of about 2.84. alphaP must be below 1.
SSS2DipoleChannels dipoleOf(float alphaP, float sigmaTr, float A) {
  const float sigmaTp = sigmaTr / std::sqrt(3.0f * (1.0f - alphaP));
  const float zr = 1.0f / sigmaTp, zv = zr + 4.0f * A / (3.0f * sigmaTp);
  return {Color(alphaP), Color(sigmaTr), Color(zr), Color(zv)};
}

TEST(SSS2LightMap, UniformIrradianceIsWhatTheClustersGiveBack) {
  const Color e(0.5f, 0.25f, 0.125f);
  const SSS2DipoleChannels d = dipoleOf(0.8f, 1.0f, 2.0f);
  struct Row {
    int n;
    float step;
    float accuracy;
  };
  // A grid; samples all at one point (a tree as deep as their number).
  for (const Row &r : {Row{16, 0.1f, 1.0f}, Row{16, 0.1f, 2.0f}, Row{1, 0.0f, 1.0f}}) {
    std::vector<IrradianceSample> s = gridSamples(r.n, r.step, e);
    // Coinciding samples cannot be parted by position, so building the tree has to come to an end
    // without relying on that.
    if (r.n == 1) s.assign(3000, s[0]);
    IlluminationMap map;
    map.buildFrom(pointers(s), r.accuracy);
    ASSERT_NE(map.getRoot(), nullptr);
    EXPECT_EQ(map.getRoot()->count, int(s.size()));
    // A higher accuracy lowers the threshold: accuracy 2 gives 0.5.
    EXPECT_FLOAT_EQ(map.getThreshold(), 1.0f / r.accuracy);
    const Color got = sss2DiffuseEstimate(map, Vector(0.73f, 0.41f, 0.05f), d);
    // The estimate is an average weighted by the profile, so with equal samples the weights cancel
    // and the irradiance comes back however the samples are clustered. What remains is the packing
    // error, a 64th of the largest channel.
    EXPECT_NEAR(got.r, 0.5f, 0.5f / 64.0f);
    EXPECT_NEAR(got.g, 0.25f, 0.5f / 64.0f);
    EXPECT_NEAR(got.b, 0.125f, 0.5f / 64.0f);
  }
}

TEST(SSS2LightMap, ANearSampleOutweighsAFarOneAndNoSamplesGiveBlack) {
  IrradianceSample near, far;
  near.position = Vector(0.0f, 0.0f, 0.0f);
  near.packed = packIrradiance(Color(1.0f));
  far.position = Vector(10.0f, 0.0f, 0.0f);
  // A zero word unpacks to black, yet the sample still takes part in the average with its weight.
  far.packed = 0;
  IlluminationMap map;
  map.buildFrom({&near, &far}, 1.0f);
  ASSERT_NE(map.getRoot(), nullptr);
  EXPECT_NE(map.getRoot()->left, nullptr);
  // A sigmaTr of 4 makes the falloff steep: over the ten units between the samples it is around
  // exp(-40).
  const SSS2DipoleChannels d = dipoleOf(0.8f, 4.0f, 2.0f);
  // The dark sample far off counts next to nothing at the lit one.
  EXPECT_GT(sss2DiffuseEstimate(map, Vector(0.01f, 0.0f, 0.0f), d).r, 0.99f);
  EXPECT_LT(sss2DiffuseEstimate(map, Vector(9.99f, 0.0f, 0.0f), d).r, 0.01f);
  IlluminationMap empty;
  empty.buildFrom({}, 1.0f);
  // An empty list leaves no root, and the estimate has to handle that and return black.
  EXPECT_EQ(empty.getRoot(), nullptr);
  EXPECT_EQ(sss2DiffuseEstimate(empty, Vector(0.0f, 0.0f, 0.0f), d).r, 0.0f);
}

TEST(SSS2LightMap, TheSettingsRecordHoldsItsWordsInOrder) {
  SSSLightMap owner;
  // Rate and owner value differ from their neighbours in the record, so a shifted word is noticed:
  // -2 is expected in words 13 and 14, and 7 in word 9.
  owner.rate = -2;
  owner.ownerValue = 7;
  const IrradianceMapSettings s = owner.settingsRecord();
  EXPECT_FLOAT_EQ(s.getFloat(0), 0.4f);
  EXPECT_FLOAT_EQ(s.getFloat(1), 100.0f);
  EXPECT_FLOAT_EQ(s.getFloat(3), 0.8f);
  // -1 marks words 0, 1 and 3, which are skipped here because they were read as floats above.
  const int ints[22] = {-1, -1, 0, -1, 0, 1, 15, 1, 0, 7, 0, 0, 1, -2, -2, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 22; ++i)
    if (ints[i] != -1 || i >= 13) {
      EXPECT_EQ(s.getInt(i), ints[i]) << i;
    }
}

// A model at the origin of the plane z = 0, with the settings of ior 1.3.
struct ModelRig {
  explicit ModelRig(const Color &diffuse, const Color &radius = Color(1.0f), float unitScale = 1.0f) {
    settings.ior = 1.3f;
    settings.singleScatter = 0;
    for (float &c : settings.channelScale) c = 1.0f / unitScale;
    // Runs after ior, single scattering and channel scales are set, because the tables are
    // computed from them. Code that changes the settings later has to call it again.
    settings.computeTables();
    in.diffuse = diffuse;
    in.radius = radius;
    in.unitScale = unitScale;
  }
  // Sets up the rig's one model again and returns a reference to it, so a later call overwrites
  // what an earlier reference shows, and the rig must outlive both.
  FastSSS2BSDF &make(LumoContext &rc) {
    model.setup(rc, &settings, in);
    return model;
  }
  SSS2Settings settings;
  SSS2Inputs in;
  FastSSS2BSDF model;
};

TEST(SSS2Model, ReflectanceEndsAndDegenerateRadiiStayFinite) {
  brdftest::ThreadContext t(0);
  brdftest::setPlaneHit(t.rc, 0.0f);
  t.rc.rayFlags = LumoContext::flagCamera;
  struct Row {
    Color diffuse, radius;
  };
  // The rows cover the ends 0 and 1 of the albedo table, a zero radius in one channel, and full
  // reflectance with a tiny radius; these are where divisions could turn into infinities or NaN.
  for (const Row &r : {Row{Color(0.0f, 1.0f, 0.5f), Color(1.0f)}, Row{Color(0.5f), Color(0.0f, 1.0f, 1.0f)},
                       Row{Color(1.0f), Color(1e-4f)}}) {
    ModelRig rig(r.diffuse, r.radius);
    FastSSS2BSDF &m = rig.make(t.rc);
    EXPECT_EQ(m.alphaP.r, sss2LookupAlbedo(rig.settings.albedoTable, 0, r.diffuse.r));
    for (const Color *c : {&m.sigmaA, &m.sigmaT, &m.Rd, &m.zr, &m.zv, &m.albedo, &m.color, &m.radiusScale})
      for (float v : {c->r, c->g, c->b}) EXPECT_TRUE(std::isfinite(v));
    // The diffusion reflects what the user asked for.
    EXPECT_NEAR(m.Rd.g, r.diffuse.g, 1e-4f);
    // A plain camera ray takes the scattering path; the next test shows which rays do not.
    EXPECT_EQ(m.direct, 0);
  }
}

TEST(SSS2Model, SecondaryRaysSeeAPlainDiffuseSurface) {
  brdftest::ThreadContext t(0);
  brdftest::setPlaneHit(t.rc, 30.0f);
  const Color rho(0.6f, 0.4f, 0.2f);
  // The second entry carries the camera flag together with the GI flag, and GI decides.
  for (int flags : {int(LumoContext::flagReflection), int(LumoContext::flagCamera | LumoContext::flagGI),
                    int(LumoContext::flagRefraction)}) {
    t.rc.rayFlags = flags;
    ModelRig rig(rho);
    FastSSS2BSDF &m = rig.make(t.rc);
    EXPECT_EQ(m.direct, 1) << flags;
    EXPECT_EQ(m.color.r, rho.r);
    // Lambert light at normal incidence: the colour itself.
    Color light(1.0f), orig(1.0f);
    const Color e = m.eval(t.rc, Vector(0.0f, 0.0f, 1.0f), light, orig, 1e18f, brdfEvalDiffuse);
    // No further factor such as 1 / pi is left in the result. The light passed on becomes zero,
    // since the surface is opaque.
    EXPECT_FLOAT_EQ(e.g, rho.g);
    EXPECT_EQ(light.g, 0.0f);
  }
}

TEST(SSS2Model, ShadowRaysPassBackSideHitsAttenuated) {
  ModelRig rig(Color(0.8f, 0.5f, 0.3f));
  brdftest::ThreadContext t(0);
  struct Row {
    float viewDeg;
    bool back;
    int flags;
  };
  // Light passes just when the hit is on the back side and the ray is a shadow ray; the last two
  // rows each break one of these conditions.
  for (const Row &r : {Row{0.0f, true, LumoContext::flagShadow}, Row{40.0f, true, LumoContext::flagShadow},
                       Row{40.0f, false, LumoContext::flagShadow}, Row{40.0f, true, LumoContext::flagCamera}}) {
    brdftest::setPlaneHit(t.rc, r.viewDeg, r.back);
    // Moves the origin 2.5 units back along the ray from the hit at the plane's origin, which
    // makes 2.5 the path length inside the material.
    t.rc.rayOrigin = t.rc.unitDirection * -2.5f;
    t.rc.rayFlags = r.flags;
    FastSSS2BSDF &m = rig.make(t.rc);
    const Color T = m.getTransparency(t.rc);
    if (!r.back || !(r.flags & LumoContext::flagShadow)) {
      EXPECT_EQ(T.r + T.g + T.b, 0.0f);
      continue;
    }
    const double c = std::cos(r.viewDeg * M_PI / 180.0), eta = 1.3, d = 2.5;
    // Ratio of the cosine at the surface to the refracted one. At 40 degrees it is 0.766 / 0.869 =
    // 0.881, so the effective path is 2.5 * 0.881, about 2.2; at 0 degrees it is 1.
    const double q = c / std::sqrt(1.0 - (1.0 - c * c) / (eta * eta));
    EXPECT_NEAR(T.r, c * std::exp(-double(m.sigmaT.r) * d * q), 1e-5);
    EXPECT_NEAR(T.b, c * std::exp(-double(m.sigmaT.b) * d * q), 1e-5);
    EXPECT_GT(T.r, 0.0f);
  }
}

TEST(SSS2Model, BelowAnIndexOfOneGrazingPathsAreDarkNotUndefined) {
  ModelRig rig(Color(0.8f, 0.5f, 0.3f));
  rig.settings.ior = 0.7f;
  rig.settings.singleScatter = 1;
  // The constructor made the tables for an ior of 1.3 without single scattering, so they have to
  // be built again after these changes.
  rig.settings.computeTables();
  brdftest::ThreadContext t(0);
  // Beyond the critical angle of 0.7 no light passes the surface.
  brdftest::setPlaneHit(t.rc, 60.0f, true);
  t.rc.rayFlags = LumoContext::flagShadow;
  // sin(60) / 0.7 is 1.24, so one minus its square is negative and the refracted cosine does not
  // exist. The answer has to be black, not the NaN of a square root.
  const Color T = rig.make(t.rc).getTransparency(t.rc);
  EXPECT_EQ(T.r + T.g + T.b, 0.0f);
  // Grazing light on a camera hit: the single term has no path; the result is finite.
  brdftest::setPlaneHit(t.rc, 70.0f);
  t.rc.rayFlags = LumoContext::flagCamera;
  FastSSS2BSDF &m = rig.make(t.rc);
  Color light(1.0f), orig(1.0f);
  // View and light both exceed the limit: their sines over 0.7 are about 1.34 and 1.43. The colour
  // itself is left open here; it just has to be finite in all channels.
  const Color e = m.eval(t.rc, normalize(Vector(0.95f, 0.0f, 0.05f)), light, orig, 1e18f, brdfEvalDiffuse);
  EXPECT_TRUE(std::isfinite(e.r) && std::isfinite(e.g) && std::isfinite(e.b));
}

} // namespace
