// The sun and sky model: its record, the colour matrix, the sun's disc and
// colours at their limits, and the sky's disc weighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lumo/lumo_context.h"
#include "plugins/lights/sunsky/spectrum.h"
#include "plugins/lights/sunsky/sun_sky_model.h"
#include "plugins/lights/sunsky/sun_tables.h"

using namespace LumoTextures;

namespace {

// Checks the sun and sky model from its parameter record through its tables to the colours it
// returns. Most model tests go through one helper, which starts from default parameters, puts the
// sun at (0, 0.6, 0.8), lets a captureless lambda change the record, and builds with two threads;
// a null pointer keeps the baseline. Up stays at its default, so the baseline zenith angle is acos
// 0.8. Other tests call the sun colour function or the tables directly, to reach limits such as a
// set sun. No state is shared between tests.
SunSkyModel builtWith(void (*change)(SunParams &)) {
  SunParams p;
  p.sunDirection = Vector(0.0f, 0.6f, 0.8f);
  if (change) change(p);
  SunSkyModel m;
  m.build(p, 2);
  return m;
}

// Compares exactly, and a NaN channel makes it false, so a 0 / 0 in the model can't pass as black.
bool isBlack(const Color &c) { return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f; }

TEST(SunParams, DefaultsOf21Words) {
  SunParams p;
  // Spoils one field first, so the 3.0 expected below shows that setDefaults() writes it again
  // rather than relying on construction.
  p.turbidity = 7.0f;
  p.setDefaults();
  EXPECT_EQ(sizeof p, 84u);
  EXPECT_FLOAT_EQ(p.sunDirection.x, 1.0f / std::sqrt(3.0f));
  EXPECT_EQ(p.upDirection.z, 1.0f);
  const float scalars[] = {p.turbidity, p.sizeMultiplier, p.intensityMultiplier, p.ozone, p.waterVapour, p.shadowBias};
  const float expected[] = {3.0f, 1.0f, 1.0f, 0.35f, 2.0f, 0.0f};
  for (int i = 0; i < 6; i++) EXPECT_EQ(scalars[i], expected[i]) << i;
  EXPECT_EQ(p.shadowSubdivs, 8);
  EXPECT_EQ(p.invisible, 0);
  EXPECT_EQ(p.photonEmitDistance, 100.0f);
  EXPECT_EQ(p.photonRadius, 50.0f);
  EXPECT_EQ(p.reserved0, 0);
  EXPECT_EQ(p.reserved1, 1);
}

TEST(SunSkyColour, MatrixInvertsTheRgbToXyzMatrix) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double s = 0.0;
      for (int k = 0; k < 3; k++) s += double(rgbFromXyz[i][k]) * ColorMatrix::m[k][j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-6) << i << " " << j;
    }
  // The identity check would also pass if both matrices were wrong in matching ways, so the third
  // row is pinned to numbers too.
  EXPECT_NEAR(rgbFromXyz[2][0], 0.0052981f, 1e-7f);
  EXPECT_NEAR(rgbFromXyz[2][1], -0.0146949f, 1e-7f);
  EXPECT_NEAR(rgbFromXyz[2][2], 1.0093969f, 1e-6f);
}

TEST(SunSkyColour, SpectraAndTables) {
  const float v[3] = {1.0f, 3.0f, 5.0f};
  const LUtils::RegularSpectrum s(400.0f, 500.0f, 3, v);
  struct Row {
    float lambda, value;
  };
  // Three samples over 400 to 500 lie 50 apart, so 425 is halfway between 1 and 3 and gives 2. The
  // upper end is exclusive: 500 gives 0, not the last sample's 5. NaN must also give 0 rather than
  // reach an index.
  for (const Row &r :
       {Row{399.0f, 0.0f}, Row{400.0f, 1.0f}, Row{425.0f, 2.0f}, Row{475.0f, 4.0f}, Row{500.0f, 0.0f}, Row{NAN, 0.0f}})
    EXPECT_FLOAT_EQ(s.eval(r.lambda), r.value) << r.lambda;
  // No ozone entry between 355 and 445 nm: interpolated from 0 to 0.003.
  EXPECT_NEAR(ozoneTable()(400.0f), 0.0015f, 1e-7f);
  EXPECT_EQ(ozoneTable()(780.0f), 0.0f);
  EXPECT_EQ(ozoneTable()(299.0f), 0.0f);
  EXPECT_NEAR(mixedGasTable()(765.0f), 1.605f, 1e-6f);
  EXPECT_EQ(waterVapourTable()(800.0f), 0.0f);
}

// The rows the tables are known by: the observer's peaks and zeros, the
// solar spectrum's rows, its peak and its sum.
TEST(SunSkyTables, KnownRows) {
  const float *cmf[3] = {cmfX, cmfY, cmfZ};
  // Truncates to a row index, so the wavelength passed in has to lie on the table's grid.
  const auto at = [](float nm) { return int((nm - cmfFirst) / cmfStep); };
  struct CmfRow {
    int function;
    float nm, value;
  };
  for (const CmfRow &r : {CmfRow{0, 445.0f, 0.39f}, CmfRow{0, 595.0f, 1.13f}, CmfRow{1, 555.0f, 1.0f},
                          CmfRow{1, 560.0f, 1.0f}, CmfRow{2, 445.0f, 2.03f}, CmfRow{0, 360.0f, 0.0f},
                          CmfRow{1, 360.0f, 0.0f}, CmfRow{2, 360.0f, 0.0f}})
    EXPECT_EQ(cmf[r.function][at(r.nm)], r.value) << r.function << " " << r.nm;
  // The peaks are the peaks: x-bar's two lobes either side of 500 nm.
  const auto peak = [](const float *f, int from, int to) { return int(std::max_element(f + from, f + to) - f); };
  EXPECT_EQ(peak(cmfX, 0, at(500.0f)), at(445.0f));
  EXPECT_EQ(peak(cmfX, at(500.0f), cmfCount), at(595.0f));
  // 555 and 560 nm both hold 1.0; max_element returns the first of equal maxima, hence 555.
  EXPECT_EQ(peak(cmfY, 0, cmfCount), at(555.0f));
  EXPECT_EQ(peak(cmfZ, 0, cmfCount), at(445.0f));
  EXPECT_EQ(*std::max_element(cmfY, cmfY + cmfCount), 1.0f);

  double sum = 0.0;
  for (int i = 0; i < solarSampleCount; i++) {
    // Stops the test on a mismatch, because the sum's factor of 20 and the lookup below both rely
    // on this spacing. Wavenumber 10000, for instance, is row (10000 - 60) / 20 = 497.
    ASSERT_EQ(solarWavenumbers[i], 60.0f + 20.0f * float(i)) << i;
    sum += solarIrradiance[i];
  }
  EXPECT_NEAR(sum * 20.0, 1366.9, 1366.9 * 1e-6);
  const auto solar = [](float nu) { return solarIrradiance[int((nu - 60.0f) / 20.0f)]; };
  struct SolarRow {
    float wavenumber, value;
  };
  for (const SolarRow &r : {SolarRow{60.0f, 1.0195e-05f}, SolarRow{10000.0f, 0.07345f}, SolarRow{11160.0f, 0.0745f},
                            SolarRow{20000.0f, 0.04768f}, SolarRow{25000.0f, 0.02647f}, SolarRow{49960.0f, 3.2935e-05f}})
    EXPECT_EQ(solar(r.wavenumber), r.value) << r.wavenumber;
  EXPECT_EQ(*std::max_element(solarIrradiance, solarIrradiance + solarSampleCount), solar(11160.0f));
}

TEST(SunSkyModelBuild, ZenithAngleAndChi) {
  const SunSkyModel m = builtWith(nullptr);
  EXPECT_NEAR(m.thetaS, 0.6435011f, 1e-6f);
  // Follows (4/9 - T/120)(π - 2·thetaS): with T = 3 that is 0.41944 · 1.85459 = 0.7779. At the
  // zenith the second factor becomes π.
  EXPECT_NEAR(m.chi, 0.7779f, 1e-4f);
  const SunSkyModel zenith = builtWith([](SunParams &p) { p.sunDirection = Vector(0.0f, 0.0f, 1.0f); });
  EXPECT_EQ(zenith.thetaS, 0.0f);
  EXPECT_FLOAT_EQ(zenith.chi, (0.44444445f - 3.0f / 120.0f) * 3.1415927f);
}

// Unit vectors whose product rounds beyond 1 give the sun at the zenith,
// not an undefined angle.
TEST(SunSkyModelBuild, ASunAtTheZenithByRounding) {
  const SunSkyModel m = builtWith([](SunParams &p) { p.upDirection = p.sunDirection = SunParams().sunDirection; });
  EXPECT_EQ(m.thetaS, 0.0f);
  EXPECT_TRUE(std::isfinite(m.zenithY));
  EXPECT_GT(m.sunIrradiance.g, 0.0f);
}

// Irradiance ignores the disc's size, while radiance is irradiance divided by 1 - cosSunRadius.
// Halving the radius quarters p², so radiance grows about fourfold. For the half-size disc 1 - cos
// is only about 2.7e-6, and a float cosine near 1 moves in steps of 6e-8, so a radiance derived
// from the rounded cosine could miss the 0.1% tolerance.
TEST(SunSkyModelBuild, DiscSizeScalesRadianceNotIrradiance) {
  const SunSkyModel one = builtWith(nullptr);
  const double p = 695000.0 / 149140000.0;
  EXPECT_NEAR(one.cosSunRadius, std::sqrt(1.0 - p * p), 1e-7);
  const SunSkyModel half = builtWith([](SunParams &s) { s.sizeMultiplier = 0.5f; });
  EXPECT_EQ(half.sunIrradiance, one.sunIrradiance);
  const double ratio = (1.0 - std::sqrt(1.0 - p * p)) / (1.0 - std::sqrt(1.0 - p * p / 4.0));
  EXPECT_NEAR(half.sunRadiance.g / one.sunRadiance.g, ratio, 1e-3 * ratio);
}

// A sun larger than its distance fills the sky instead of taking the root of
// a negative number.
TEST(SunSkyModelBuild, AHugeSunHasAFiniteDisc) {
  // The sine would be 300 · 0.00466 = 1.4. With the cosine held at 0 the divisor 1 - cos is 1,
  // which makes radiance equal irradiance.
  const SunSkyModel m = builtWith([](SunParams &s) { s.sizeMultiplier = 300.0f; });
  EXPECT_EQ(m.cosSunRadius, 0.0f);
  for (int i = 0; i < 3; i++) {
    EXPECT_TRUE(std::isfinite(m.sunRadiance[i])) << i;
    EXPECT_FLOAT_EQ(m.sunRadiance[i], m.sunIrradiance[i]) << i;
  }
}

TEST(SunSkyModelBuild, SetSunAndOpaqueAtmosphereAreBlack) {
  Color radiance, irradiance;
  // The first float above sunSetAngle, so the cut-off is tested right at its edge; 1.569 below is
  // still short of it and must give light.
  computeSunColor(radiance, &irradiance, std::nextafter(sunSetAngle, 2.0f), 3.0f, 0.35f, 695000.0, 2.0f);
  EXPECT_TRUE(isBlack(radiance));
  EXPECT_TRUE(isBlack(irradiance));
  computeSunColor(radiance, &irradiance, 1.569f, 3.0f, 0.35f, 695000.0, 2.0f);
  EXPECT_FALSE(isBlack(irradiance));
  // Turbidity this high lets nothing through: a black sun, not 0 / 0.
  computeSunColor(radiance, &irradiance, 0.3f, 1e5f, 0.35f, 695000.0, 2.0f);
  EXPECT_TRUE(isBlack(radiance));
  EXPECT_TRUE(isBlack(irradiance));
  const SunSkyModel set = builtWith([](SunParams &s) { s.sunDirection = Vector(0.0f, 1.0f, 0.0f); });
  EXPECT_TRUE(isBlack(set.sunRadiance));
  // The sky keeps its own light when the sun's colours are black.
  EXPECT_GT(set.skyColor(Vector(0.0f, 0.0f, 1.0f), 0.0f, 0).g, 0.0f);
}

TEST(SunSkyModelBuild, IntensityZeroIsBlack) {
  const SunSkyModel m = builtWith([](SunParams &s) { s.intensityMultiplier = 0.0f; });
  EXPECT_TRUE(isBlack(m.sunRadiance));
  EXPECT_TRUE(isBlack(m.sunIrradiance));
  EXPECT_TRUE(isBlack(m.skyColor(Vector(0.0f, 0.6f, 0.8f), 1e18f, 0)));
}

TEST(SunSkyModelSky, DiscWeightByDirectionDensity) {
  const SunSkyModel m = builtWith(nullptr);
  const SunSkyModel hidden = builtWith([](SunParams &s) { s.invisible = 1; });
  const Vector sun(0.0f, 0.6f, 0.8f);
  const Color sky = m.skyColor(sun, 0.0f, 0);
  // The density of sampling the disc, about 92,000 here. A direction density equal to it weights
  // the disc by one half, a far larger one by 1 and a tiny or zero one by 0. The GI flag and an
  // invisible sun each drop the disc whatever the density.
  const double pL = 1.0 / (1.0 - double(m.cosSunRadius));
  struct Row {
    float density;
    int flags;
    const SunSkyModel *model;
    double weight;
  };
  for (const Row &r :
       {Row{0.0f, 0, &m, 0.0}, Row{1e-13f, 0, &m, 0.0}, Row{1e18f, 0, &m, 1.0}, Row{float(pL), 0, &m, 0.5},
        Row{1e18f, LUtils::LumoContext::flagGI, &m, 0.0}, Row{1e18f, 0, &hidden, 0.0}}) {
    SCOPED_TRACE(testing::Message() << r.density << " " << r.flags);
    const Color c = r.model->skyColor(sun, r.density, r.flags);
    EXPECT_NEAR(c.g, sky.g + m.sunRadiance.g * r.weight, 1e-5 * m.sunRadiance.g);
  }
  // Just outside the disc the sun is not seen.
  const Vector beside = normalize(Vector(0.0f, 0.6f, 0.8f) + Vector(0.0f, 0.8f, -0.6f) * 0.01f);
  EXPECT_LT(m.skyColor(beside, 1e18f, 0).g, m.sunRadiance.g * 1e-3f);
}

// The huge density brings the disc in, so a default context that carried flagGI would make the two
// colours differ.
TEST(SunSkyModelSky, ReadsTheContextsRay) {
  const SunSkyModel m = builtWith(nullptr);
  LUtils::LumoContext rc;
  rc.unitDirection = Vector(0.0f, 0.6f, 0.8f);
  rc.brdfDensity = 1e18f;
  EXPECT_EQ(m.skyColor(rc), m.skyColor(rc.unitDirection, 1e18f, 0));
}

// The second call must rebuild in the same object, so pointers taken from the holder stay valid
// while T changes to 5.
TEST(SunSkyModelBuild, EnsureCreatesOnceAndRebuilds) {
  std::unique_ptr<SunSkyModel> holder;
  SunParams p;
  SunSkyModel::ensureAndBuild(holder, p, 3);
  ASSERT_NE(holder, nullptr);
  SunSkyModel *first = holder.get();
  p.turbidity = 5.0f;
  SunSkyModel::ensureAndBuild(holder, p, 3);
  EXPECT_EQ(holder.get(), first);
  EXPECT_EQ(holder->T, 5.0f);
  EXPECT_EQ(holder->threads, 3);
}

} // namespace
