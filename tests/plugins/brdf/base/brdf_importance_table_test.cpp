// The measured BRDF's lobe and importance tables over stand-in images: a
// constant image is the Lambert BRDF through the lobe's change of
// coordinates, the tables' directions follow the density they report (a
// chi-square test over the lobe cells) and cover the hemisphere, for an
// isotropic and an anisotropic layout, and a black image gives finite, empty
// tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "lumo/bitmap_buffer_interface.h"
#include "plugins/brdf/base/brdf_importance_table.h"
#include "plugins/brdf/base/measured_brdf.h"
#include "plugins/brdf/base/sampled_bsdf.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"

using namespace LUtils;
using namespace brdftest;

namespace {

constexpr double kTablePi = 3.14159265358979323846;

// Lays a w x h image out in dTheta tiles across and dPhi rows per group.
void setLayout(MeasuredBRDFBitmap &view, BitmapBufferInterface *image, int w, int h, int dTheta, int dPhi) {
  view.bitmap = image;
  view.width = w;
  view.height = h;
  view.dThetaSamples = dTheta;
  view.dPhiSamples = dPhi;
  view.tileWidth = w / dTheta;
  view.tileHeight = h / dPhi;
}

// The default layout of a 512 x 64 image: eight tiles of 64, one group.
struct UniformBRDF {
  explicit UniformBRDF(float v) : image(512, 64, v) {
    setLayout(view, &image, 512, 64, 8, 64);
    lobe.bitmap = &view;
  }
  GreyBitmapBuffer image;
  MeasuredBRDFBitmap view;
  HalfVectorLobe lobe;
};

// An anisotropic layout of a 256 x 64 image: four difference-angle tiles of
// 64 pixels, eight half-vector azimuth groups of eight rows. The value is
// 0.1 (g + 1) in group g, whatever the angles within it.
class AzimuthBitmap : public GreyBitmapBuffer {
public:
  AzimuthBitmap() : GreyBitmapBuffer(256, 64, 0.0f) {}
  AColor &getBitmapColor(AColor &out, float, float v, int) override {
    const int g = std::min(7, std::max(0, int(std::floor(double(v) * 64.0 / 8.0))));
    return out = AColor(Color(0.1f * float(g + 1)), 1.0f);
  }
};

struct AnisotropicBRDF : UniformBRDF {
  AnisotropicBRDF() : UniformBRDF(0.0f) { setLayout(view, &azimuths, 256, 64, 4, 8); }
  AzimuthBitmap azimuths;
};

Vector hemisphere(double cosT, double phi) {
  const double s = std::sqrt(1.0 - cosT * cosT);
  return Vector(float(s * std::cos(phi)), float(s * std::sin(phi)), float(cosT));
}

TEST(MeasuredBRDF, AConstantImageIsTheLambertBRDFAtEveryPairAboveTheHorizon) {
  UniformBRDF b(1.0f / float(kTablePi));
  b.lobe.fitExponent();
  // A constant slice fits the flattest lobe the Newton steps reach from 20.
  EXPECT_TRUE(std::isfinite(b.lobe.exponent));
  for (const auto &pair : {std::make_pair(hemisphere(0.9, 0.3), hemisphere(0.5, 2.0)),
                           std::make_pair(hemisphere(0.2, 1.0), hemisphere(0.7, 4.0)),
                           std::make_pair(hemisphere(0.6, 5.0), hemisphere(0.3, 5.0 + kTablePi))}) {
    const Color c = b.lobe.value(pair.first, pair.second);
    EXPECT_NEAR(c.r, 1.0 / kTablePi, 1e-4) << pair.first.z << " " << pair.second.z;
  }
  // Below the horizon nothing.
  EXPECT_EQ(b.lobe.value(hemisphere(0.5, 0.0), Vector(0.0f, 0.6f, -0.8f)).r, 0.0f);
}

// An image of cos(half angle)^(n - 1) laid out with the default counts of a
// 512 x 64 image (eight 64-pixel tiles): the half angle read back from the
// horizontal position of the lookup.
class PowerLobeBitmap : public GreyBitmapBuffer {
public:
  explicit PowerLobeBitmap(double n) : GreyBitmapBuffer(512, 64, 0.0f), power(n) {}
  AColor &getBitmapColor(AColor &out, float u, float, int) override {
    const double x = double(u) * 512.0;
    const double tile = std::floor(std::min(x, 511.999) / 64.0);
    const double thetaH = (x - tile * 64.0) / 64.0 * kTablePi / 2.0;
    return out = AColor(Color(float(std::pow(std::cos(thetaH), power - 1.0))), 1.0f);
  }
  double power;
};

// The exponent e minimising the squared error between c^(e - 1) and the
// slice scaled to its largest value, over the fit's 200 angles, by a fine
// search.
double bestExponent(double n) {
  double best = 0.0, bestError = 1e300;
  const double cmax = 1.0 - (0.5 / 200.0) * std::sin(kTablePi / 4.0);
  for (double e = 0.5 * n; e < 1.5 * n; e += 0.002 * n) {
    double err = 0.0;
    for (int k = 0; k < 200; ++k) {
      const double c = 1.0 - ((k + 0.5) / 200.0) * std::sin(kTablePi / 4.0);
      const double r = std::pow(c, e - 1.0) - std::pow(c / cmax, n - 1.0);
      err += r * r;
    }
    if (err < bestError) bestError = err, best = e;
  }
  return best;
}

// The fit as Newton's method writes it, in double precision: from 20, at
// most 15 updates e -= G / H of the squared error between c^(e - 1) and the
// slice c^(n - 1) scaled to its largest value, stopping where |H| < 1e-12.
double plainNewtonExponent(double n) {
  const double s45 = std::sin(kTablePi / 4.0), cmax = 1.0 - (0.5 / 200.0) * s45;
  double e = 20.0;
  for (int update = 0; update < 15; ++update) {
    double G = 0.0, H = 0.0;
    for (int k = 0; k < 200; ++k) {
      const double c = 1.0 - ((k + 0.5) / 200.0) * s45;
      const double p = std::pow(c, e - 1.0), r = p - std::pow(c / cmax, n - 1.0), g = std::log(c) * p;
      G += 2.0 * r * g;
      H += 2.0 * (g * g + r * g * std::log(c));
    }
    if (std::fabs(H) < 1e-12) break;
    e -= G / H;
  }
  return e;
}

TEST(MeasuredBRDF, WhereNewtonsUpdatesConvergeTheFitIsTheirs) {
  // Lobes from narrower than the start (30) to far narrower (1000, whose fit
  // the 200 angles limit): every update lowers the error, no guard acts.
  for (double n : {30.0, 60.0, 200.0, 1000.0}) {
    UniformBRDF b(0.0f);
    PowerLobeBitmap image(n);
    b.view.bitmap = &image;
    b.lobe.fitExponent();
    const double want = plainNewtonExponent(n);
    EXPECT_NEAR(b.lobe.exponent, want, 2e-3 * want) << n;
  }
}

TEST(MeasuredBRDF, TheLobeExponentIsFittedToTheImage) {
  for (double n : {8.0, 30.0, 60.0}) {
    UniformBRDF b(0.0f);
    PowerLobeBitmap image(n);
    b.view.bitmap = &image;
    b.lobe.fitExponent();
    EXPECT_NEAR(b.lobe.exponent, bestExponent(n), 0.01 * n);
    // Along the fitted slice the image is what the lookup returns.
    const double c = std::cos(0.3);
    const Vector h(float(std::sqrt(1.0 - c * c)), 0.0f, float(c));
    const Vector view(0.0f, 0.0f, 1.0f), light = h * (2.0f * h.z) - view;
    EXPECT_NEAR(b.view.lookup(light, view).r, std::pow(c, n - 1.0), 0.02);
  }
}

TEST(MeasuredBRDF, ABlackImageKeepsTheStartExponentAndBuildsFiniteEmptyTables) {
  UniformBRDF b(0.0f);
  BRDFImportanceTable table;
  EXPECT_EQ(table.normalisation, 0.0f);
  float p = -1.0f;
  const Vector v = hemisphere(0.5, 1.0);
  const Vector same = table.sample(v, 0.3f, 0.4f, 0.5f, p);
  EXPECT_EQ(p, 1.0f);
  EXPECT_EQ(same, v);
  table.build(b.lobe, 8, 1, 8, 8, 2, 2);
  EXPECT_EQ(b.lobe.exponent, 20.0f);
  EXPECT_EQ(table.normalisation, 0.0f);
  for (float s0 : {0.0f, 0.6f, 0.99f}) {
    const Vector l = table.sample(v, s0, 0.4f, 0.7f, p);
    EXPECT_TRUE(std::isfinite(l.x) && std::isfinite(l.y) && std::isfinite(l.z));
    EXPECT_EQ(p, 0.0f);
  }
}

// Directions drawn for one view, binned by the lobe cell they come from:
// the counts follow the density in lobe coordinates that the table reports
// with them, and 2 pi over the reported probability integrates to the solid
// angle of a cone. The isotropic image has one view cell per cosine; the
// anisotropic one a grid of cosine and azimuth, seen from an azimuth off the
// frame's axes.
TEST(MeasuredBRDF, ImportanceSamplesFollowTheirReportedProbability) {
  struct Case {
    bool anisotropic;
    double viewPhi;
  };
  for (const Case &c : std::vector<Case>{{false, 0.0}, {true, 2.0}}) {
    SCOPED_TRACE(c.anisotropic ? "anisotropic" : "isotropic");
    UniformBRDF iso(1.0f / float(kTablePi));
    AnisotropicBRDF aniso;
    HalfVectorLobe &lobe = c.anisotropic ? aniso.lobe : iso.lobe;
    BRDFImportanceTable table;
    const int res = 8;
    table.build(lobe, res, c.anisotropic ? res : 1, res, res, 2, 2);
    EXPECT_GT(table.normalisation, 0.0f);
    std::mt19937 gen(99);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const Vector v = hemisphere(0.7, c.viewPhi), mirror(-v.x, -v.y, v.z);
    // The cone of 45 degrees about the mirror direction, where the density is
    // bounded away from 0 and its reciprocal has a small variance.
    const float kCone = float(std::cos(kTablePi / 4.0));
    const auto dot = [](const Vector &a, const Vector &b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const int n = 100000;
    std::map<int, int> counts;
    std::map<int, double> density;
    double solidAngle = 0.0;
    for (int i = 0; i < n; ++i) {
      float p = 0.0f;
      const Vector l = table.sample(v, u(gen), u(gen), u(gen), p);
      if (!(p > 0.0f)) continue;
      if (l.z > 0.0f && dot(l, mirror) > kCone) solidAngle += 2.0 * kTablePi / p;
      ViewCoords vc;
      LobeCoords lc;
      const float lobeP = lobe.toLobeCoords(v, l, vc, lc);
      if (!(lobeP > 0.0f)) continue;
      const int m = std::min(res - 1, int(lc.u1 * res)), k = std::min(res - 1, int(lc.u2 * res));
      counts[m * res + k]++;
      density[m * res + k] = double(p) / double(lobeP);
    }
    const double cone = 2.0 * kTablePi * (1.0 - std::cos(kTablePi / 4.0));
    EXPECT_NEAR(solidAngle / n, cone, 0.02 * cone);
    double chi2 = 0.0;
    int cells = 0;
    for (const auto &cell : counts) {
      const double expected = n * density[cell.first] / (res * res);
      if (expected < 5.0) continue;
      chi2 += (cell.second - expected) * (cell.second - expected) / expected;
      ++cells;
    }
    ASSERT_GT(cells, res * res / 2);
    // The 0.999 quantile of chi-square with k degrees of freedom lies below
    // k + 4.5 sqrt(2k) + 10 for these k.
    EXPECT_LT(chi2, cells + 4.5 * std::sqrt(2.0 * cells) + 10.0) << cells << " cells";
  }
}

// The weights of a sampler's rays (those above the surface) at a hit seen
// at 40 degrees, drawn from the table or uniformly; the sampler's filter.
std::vector<float> rayWeights(const BRDFImportanceTable &table, float colour, int importanceOn, int n, Color &filter) {
  std::vector<float> weights;
  ModelScene scene;
  setPlaneHit(scene.rc(), 40.0f);
  CachedBRDF<SampledBSDF> s;
  SampledBSDF::Inputs in;
  in.color = Color(colour);
  in.transparency = Color(0.0f);
  in.importanceOn = importanceOn;
  in.table = &table;
  s.setup(scene.rc(), in);
  EXPECT_EQ(s.inactive, 0);
  filter = s.filter;
  int id = 0;
  LumoContext *child = s.getNewContext(scene.rc(), id, 1);
  EXPECT_NE(child, nullptr);
  if (!child) return weights;
  for (int i = 0; i < n; ++i) {
    child->dmcKey = 777;
    child->dmcIndex = uint32_t(i);
    if (s.setupContext(scene.rc(), *child, dmcValue(777, uint32_t(i), 0), 0) <= 0.0f) continue;
    EXPECT_EQ(child->filter, scene.rc().filter * child->weight);
    weights.push_back(child->weight.r);
  }
  return weights;
}

// The sampler's reflection of a uniform white surround, its rays drawn
// from the tables and uniformly: the two estimates agree, and for the
// constant image the uniform one is the constant BRDF times the filter. The
// anisotropic image's tables have view cells in azimuth too. A dim colour
// keeps the importance weights below the clamp at 1 that they get with the
// tables on.
TEST(MeasuredBRDF, ReflectionsWithAndWithoutImportanceSamplingAgree) {
  for (bool anisotropic : {false, true}) {
    SCOPED_TRACE(anisotropic ? "anisotropic" : "isotropic");
    UniformBRDF iso(0.25f);
    AnisotropicBRDF aniso;
    BRDFImportanceTable table;
    table.build(anisotropic ? aniso.lobe : iso.lobe, 16, anisotropic ? 16 : 1, 16, 16, 2, 2);
    const int n = 1 << 15;
    double mean[2] = {0.0, 0.0};
    Color filter;
    for (int on = 0; on < 2; ++on)
      for (float w : rayWeights(table, 0.2f, on, n, filter)) mean[on] += double(w) / n;
    if (!anisotropic) {
      EXPECT_NEAR(mean[0], 0.25 * filter.r, 1e-3 * filter.r);
    }
    EXPECT_GT(mean[0], 0.0);
    EXPECT_NEAR(mean[1], mean[0], 0.02 * mean[0]);
  }
}

// With the tables on, each ray's weight is held within [0, 1]: a bright
// surface's heaviest rays are cut to 1, which keeps single rays from
// outshining the rest at the price of a darker estimate than the uniform
// rays give (their weights stay below 1 here).
TEST(MeasuredBRDF, ImportanceWeightsAreHeldAtOne) {
  UniformBRDF b(1.0f);
  BRDFImportanceTable table;
  table.build(b.lobe, 16, 1, 16, 16, 2, 2);
  const int n = 1 << 14;
  double mean[2] = {0.0, 0.0};
  float heaviest[2] = {0.0f, 0.0f};
  for (int on = 0; on < 2; ++on) {
    Color filter;
    for (float w : rayWeights(table, 1.0f, on, n, filter)) {
      mean[on] += double(w) / n;
      heaviest[on] = std::max(heaviest[on], w);
    }
  }
  EXPECT_EQ(heaviest[1], 1.0f);
  EXPECT_LT(heaviest[0], 1.0f);
  // The cut rays darken the estimate, within a tenth here.
  EXPECT_LT(mean[1], mean[0]);
  EXPECT_GT(mean[1], 0.9 * mean[0]);
}

// Seen along the normal the difference azimuth is a half turn, the middle of
// a row group, and the half vector has the light's azimuth: the lobe's value
// is the group of that azimuth.
TEST(MeasuredBRDF, AnAnisotropicImageIsReadAtTheHalfVectorsAzimuth) {
  AnisotropicBRDF b;
  b.lobe.fitExponent();
  const Vector view(0.0f, 0.0f, 1.0f);
  for (int group = 0; group < 8; ++group)
    for (double within : {0.2, 0.5, 0.8}) {
      const double turn = (group + within) / 8.0;
      for (double cosL : {0.9, 0.5, 0.2}) {
        const Vector light = hemisphere(cosL, 2.0 * kTablePi * turn);
        EXPECT_NEAR(b.lobe.value(view, light).r, 0.1 * (group + 1), 1e-4) << turn << " " << cosL;
      }
    }
}

// Where the lookup reads the image of the default 512 x 64 layout.
class PositionBitmap : public GreyBitmapBuffer {
public:
  PositionBitmap() : GreyBitmapBuffer(512, 64, 1.0f) {}
  AColor &getBitmapColor(AColor &out, float u, float v, int tile) override {
    ++asked;
    at = Vector(u, v, float(tile));
    return out = AColor(Color(1.0f), 1.0f);
  }
  Vector at{-1.0f, -1.0f, -1.0f};
  int asked = 0;
};

TEST(MeasuredBRDF, TheLookupReadsTheTileOfTheDifferenceAngleAtTheHalfAngle) {
  UniformBRDF b(0.0f);
  PositionBitmap image;
  b.view.bitmap = &image;
  // Seen along the normal, lit so that the half vector leans 30 degrees:
  // half and difference angle both 1/3 of a right angle, difference azimuth
  // half a turn. Tile 2 (of 8), a third into it; half way down.
  const double a = kTablePi / 6.0;
  const Vector view(0.0f, 0.0f, 1.0f), h(float(std::sin(a)), 0.0f, float(std::cos(a)));
  const Vector light = h * (2.0f * h.z) - view;
  b.view.lookup(light, view);
  EXPECT_NEAR(image.at.x, (2.0 * 64.0 + 64.0 / 3.0) / 512.0, 1e-4);
  EXPECT_NEAR(image.at.y, 0.5, 1e-4);
  EXPECT_EQ(image.at.z, 0.0f);
  // A half vector along the normal has no azimuth: black, the image unread.
  image.asked = 0;
  EXPECT_EQ(b.view.lookup(Vector(0.6f, 0.0f, 0.8f), Vector(-0.6f, 0.0f, 0.8f)), Color(0.0f));
  EXPECT_EQ(image.asked, 0);
}

} // namespace
