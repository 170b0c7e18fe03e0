// TexNoise as the plug-in manager loads it: its table, the lookup point by
// mapping, the shaping of the noise value into the blend of its slots, the
// slots' multipliers and ray weight, and the bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "plugins/textures/TexNoise/noise_fractal.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;

namespace {

// The blend weight of colour 2 for a noise value v with the default bias,
// amplitude and mix ratio.
float noiseBlendWeight(float v) {
  const float m = (v + 1.0f) * 0.5f;
  const float c = float(std::cos(double(m) * 3.1415));
  const float t = 2.0f * ((1.0f - c) * 0.5f * 0.5f + 0.5f * m) - 1.0f;
  const float k = (t + 1.0f) * 0.5f;
  return k <= 0.5f + 1e-6f ? k * 0.5f / (0.5f + 1e-6f) : (k - 0.5f) * 0.5f / (0.5f + 1e-6f) + 0.5f;
}

// A colour input that notes the ray weight it was called with.
class WeightProbe : public InputTexture {
public:
  using InputTexture::InputTexture;
  AColor getTexColor(const LumoContext &rc) override {
    seen = rc.filter;
    return InputTexture::getTexColor(rc);
  }
  Color seen{0.0f};
};

class TexNoiseTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(libs.load(LumoTest::inBuild(TEXNOISE_LIBRARY)), nullptr);
    gen = make<PointUVWGen>(genDesc);
    hooks = libs.create("TexNoise");
    ASSERT_NE(hooks, nullptr);
    tex = LoadedTextures::texture(hooks);
    ASSERT_NE(tex, nullptr);
    tables.init();
  }
  void set(LumoPluginParameter *p) { ASSERT_EQ(libs.set(hooks, p), 1) << p->getName(); }
  void start() {
    gen->frameBegin(&renderer);
    hooks->frameBegin(&renderer);
  }
  AColor at(const Vector &uvw) {
    gen->uvw = uvw;
    rc.nextStamp();
    return tex->getTexColor(rc);
  }

  LoadedTextures libs;
  PointUVWGenDesc genDesc;
  FixtureRenderer renderer;
  std::unique_ptr<PointUVWGen> gen;
  LumoPluginInterface *hooks = nullptr;
  TextureInterface *tex = nullptr;
  FixtureContext rc;
  PerlinNoise tables;
};

TEST_F(TexNoiseTest, DescriptorAndTable) {
  auto *desc = static_cast<LumoPluginDesc *>(libs.plugins()->findPluginDescByName("TexNoise"));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->getPluginID(), 200501110u);
  EXPECT_TRUE(desc->supportsInterface(EXT_TEXTURE));
  EXPECT_TRUE(desc->supportsInterface(EXT_LUMO_PLUGIN));
  const LumoParameterListDesc *table = desc->getParamDesc();
  std::vector<std::string> names;
  for (int i = 0; i < table->getNumParams(); i++) names.push_back(table->getParamName(i));
  const std::vector<std::string> expected = {
      "uvwgen",     "persistence", "amplitude_ratio", "frequency_ratio", "frequency1",    "amplitude1", "octaves",
      "noiseType",  "size",        "inflection",      "mix_ratio",       "bias",          "color1",     "color2",
      "color1_tex", "color2_tex",  "color1_tex_mult", "color2_tex_mult", "use_3d_mapping"};
  EXPECT_EQ(names, expected);
}

// The tables come from a generator of their own: building an instance
// leaves the constructing thread's C runtime sequence where it was.
TEST_F(TexNoiseTest, BuildingTheTablesLeavesTheThreadsGenerator) {
  std::srand(77);
  const int first = std::rand(), second = std::rand();
  std::srand(77);
  EXPECT_EQ(std::rand(), first);
  ASSERT_NE(libs.create("TexNoise"), nullptr);
  EXPECT_EQ(std::rand(), second);
}

// Without a generator and without 3D mapping the point is the origin, a
// lattice point: the noise is 0 and the blend the middle one.
TEST_F(TexNoiseTest, LatticePointGivesTheMiddleBlend) {
  set(new DefIntParam("use_3d_mapping", 0));
  start();
  const float f = noiseBlendWeight(0.0f);
  EXPECT_NEAR(f, 0.5f, 1e-4f);
  const AColor c = at(Vector(0.3f, 0.7f, 0.1f));
  EXPECT_NEAR(c.color.r, 1.0f - f, 1e-6f);
  EXPECT_EQ(c.alpha, 1.0f);
}

// A uvwgen that is a colour texture is no generator: the point stays the
// origin. A generator's point is divided by size.
TEST_F(TexNoiseTest, GeneratorPointAndSize) {
  InputTexture notAGenerator;
  set(new DefIntParam("use_3d_mapping", 0));
  set(new DefPluginParam("uvwgen", &notAGenerator));
  start();
  EXPECT_NEAR(at(Vector(0.3f, 0.7f, 0.1f)).color.r, 1.0f - noiseBlendWeight(0.0f), 1e-6f);
  set(new DefPluginParam("uvwgen", gen.get()));
  set(new DefFloatParam("size", 2.0f));
  start();
  const Vector p(0.3f, 0.7f, 0.1f);
  const float v = float(noiseOctave(tables, p.x / 2.0f, p.y / 2.0f, p.z / 2.0f));
  ASSERT_NE(v, 0.0f);
  EXPECT_NEAR(at(p).color.r, 1.0f - noiseBlendWeight(v), 1e-6f);
  // Kind 4 sums nothing: the fractal value is 0.
  set(new DefIntParam("noiseType", 4));
  start();
  EXPECT_NEAR(at(p).color.r, 1.0f - noiseBlendWeight(0.0f), 1e-6f);
}

// With 3D mapping a surface hit gives its shading point; no hit and no
// generator the ray direction.
TEST_F(TexNoiseTest, SolidPointFromTheHit) {
  start();
  rc.hitPoint = Vector(1.3f, -0.4f, 2.2f);
  const float v = float(noiseOctave(tables, 1.3f, -0.4f, 2.2f));
  EXPECT_NEAR(at(Vector(0.0f, 0.0f, 0.0f)).color.r, 1.0f - noiseBlendWeight(v), 1e-6f);
  rc.hitType = 0;
  rc.unitDirection = Vector(0.6f, 0.0f, 0.8f);
  const float d = float(noiseOctave(tables, 0.6f, 0.0f, 0.8f));
  EXPECT_NEAR(at(Vector(0.0f, 0.0f, 0.0f)).color.r, 1.0f - noiseBlendWeight(d), 1e-6f);
}

// The lookup point by mapping, hit and generator: with 3D mapping a surface
// hit gives its object-space point (the world one without a mapping), no hit
// the generator's valid uvw, the origin for an invalid one and the ray
// direction without a generator; without 3D mapping only the generator's
// valid uvw counts, the hit not at all.
TEST_F(TexNoiseTest, LookupPointByMappingHitAndGenerator) {
  enum Generator { none, valid, invalid };
  struct Row {
    const char *what;
    int use3d, hit;
    Generator generator;
    bool shifted;
    Vector point;
  };
  const Vector hit(1.3f, -0.4f, 2.2f), uvw(0.35f, 4.6f, -1.7f), dir(0.6f, 0.0f, 0.8f), origin(0.0f, 0.0f, 0.0f);
  ShiftedInstance instance;
  const Row rows[] = {
      {"hit in object space", 1, 1, valid, true, hit + instance.mapping.shift},
      {"hit without a mapping", 1, 1, valid, false, hit},
      {"no hit, valid uvw", 1, 0, valid, false, uvw},
      {"no hit, invalid uvw", 1, 0, invalid, false, origin},
      {"no hit, no generator", 1, 0, none, false, dir},
      {"2D, valid uvw despite a hit", 0, 1, valid, true, uvw},
      {"2D, invalid uvw", 0, 1, invalid, false, origin},
      {"2D, no generator", 0, 0, none, false, origin},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    set(new DefIntParam("use_3d_mapping", r.use3d));
    set(new DefPluginParam("uvwgen", r.generator == none ? nullptr : gen.get()));
    start();
    gen->mappable = r.generator == valid;
    rc.hitType = r.hit;
    rc.hitPoint = hit;
    rc.unitDirection = dir;
    rc.setShadeInstance(r.shifted ? &instance : nullptr);
    const float v = float(noiseOctave(tables, r.point.x, r.point.y, r.point.z));
    EXPECT_NEAR(at(uvw).color.r, 1.0f - noiseBlendWeight(v), 1e-6f);
  }
  // The rows tell the points apart.
  for (const Vector &p : {hit + instance.mapping.shift, hit, uvw, dir})
    EXPECT_GT(std::fabs(noiseOctave(tables, p.x, p.y, p.z)), 1e-3) << p.x;
}

// Bias, amplitude and mix ratio shape the noise value v into the blend weight
// f of colour 2; the mix ratio splits k at itself plus 1e-6 into two linear
// bands that meet at 0.5.
TEST_F(TexNoiseTest, ShapingByBiasAmplitudeAndMixRatio) {
  set(new DefIntParam("use_3d_mapping", 0));
  set(new DefPluginParam("uvwgen", gen.get()));
  const Vector p(0.3f, 0.7f, 0.1f);
  const float v = float(noiseOctave(tables, p.x, p.y, p.z));
  ASSERT_GT(std::fabs(v), 0.05f);
  struct Row {
    float bias, amplitude, mix;
  };
  for (const Row &r : {Row{0.0f, 1.0f, 0.5f}, Row{0.6f, 1.0f, 0.5f}, Row{-0.8f, 1.0f, 0.5f}, Row{0.0f, 2.5f, 0.5f},
                       Row{0.0f, 0.0f, 0.5f}, Row{0.0f, 1.0f, 0.1f}, Row{0.0f, 1.0f, 0.9f}, Row{0.0f, 1.0f, 0.0f},
                       Row{0.3f, -1.5f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << r.bias << " " << r.amplitude << " " << r.mix);
    set(new DefFloatParam("bias", r.bias));
    set(new DefFloatParam("amplitude1", r.amplitude));
    set(new DefFloatParam("mix_ratio", r.mix));
    start();
    const double B = (r.bias + 1.0) / 2.0, m = (v + 1.0) / 2.0;
    const double k = ((2.0 * ((1.0 - std::cos(m * 3.1415)) * B / 2.0 + (1.0 - B) * m) - 1.0) * r.amplitude + 1.0) / 2.0;
    const double f = k <= r.mix + 1e-6 ? k / 2.0 / (r.mix + 1e-6) : (k - 0.5) / 2.0 / (1.0 - r.mix + 1e-6) + 0.5;
    EXPECT_NEAR(at(p).color.r, 1.0 - f, 2e-5 * std::fmax(1.0, std::fabs(f)));
  }
}

TEST_F(TexNoiseTest, SlotsAndTheirMultipliers) {
  WeightProbe one(AColor(0.0f, 1.0f, 0.0f, 0.5f)), two(AColor(0.0f, 0.0f, 1.0f, 1.0f));
  set(new DefIntParam("use_3d_mapping", 0));
  set(new DefPluginParam("color1_tex", &one));
  set(new DefPluginParam("color2_tex", &two));
  set(new DefFloatParam("color1_tex_mult", 0.5f));
  set(new DefFloatParam("color2_tex_mult", 0.0f));
  start();
  rc.filter = Color(0.8f, 0.6f, 0.4f);
  const AColor c = at(Vector(0.0f, 0.0f, 0.0f));
  // Slot 1: texture x 0.5 + white x (1 - 0.5 x 0.5); slot 2 the constant.
  const float f = noiseBlendWeight(0.0f);
  EXPECT_NEAR(c.color.r, 0.75f * (1.0f - f), 1e-6f);
  EXPECT_NEAR(c.color.g, 1.25f * (1.0f - f), 1e-6f);
  EXPECT_EQ(two.colorCalls, 0);
  EXPECT_EQ(one.colorCalls, 1);
  EXPECT_NEAR(one.seen.r, 0.4f, 1e-7f);
  EXPECT_NEAR(one.seen.b, 0.2f, 1e-7f);
  EXPECT_EQ(rc.filter, Color(0.8f, 0.6f, 0.4f));
  // Bounds: slot 1 is white x [1 - m, 1] + texture x m over every alpha,
  // slot 2 the black constant; the weight runs from 0 to 0.999999.
  one.lo = AColor(0.0f, 0.2f, 0.0f, 0.0f);
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  const AColor expectedLo(0.0f, 0.0f, 0.0f, 1.0f), expectedHi(1.0f, 1.5f, 1.0f, 1.0f);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(lo.color[i], expectedLo.color[i], 2e-6f) << i;
    EXPECT_NEAR(hi.color[i], expectedHi.color[i], 2e-6f) << i;
  }
  EXPECT_EQ(lo.alpha, 1.0f);
  EXPECT_EQ(hi.alpha, 1.0f);
}

// Colours at random points inside the bounds, for slots whose textures are
// not opaque (a transparent one leaves its slot the whole constant) and for
// shapings that push the blend weight out of [0, 1].
TEST_F(TexNoiseTest, ColoursStayInsideTheirBounds) {
  InputTexture clear(AColor(0.2f, 0.9f, 0.4f, 0.0f)), half(AColor(0.7f, 0.1f, 0.3f, 0.5f));
  clear.lo = AColor(0.1f, 0.5f, 0.0f, 0.0f);
  clear.hi = AColor(0.3f, 1.0f, 0.6f, 0.0f);
  half.lo = AColor(0.5f, 0.0f, 0.2f, 0.5f);
  half.hi = AColor(0.9f, 0.3f, 0.4f, 0.5f);
  struct Row {
    const char *what;
    std::vector<std::pair<const char *, float>> floats;
    std::vector<std::pair<const char *, int>> ints;
  };
  const Row rows[] = {
      {"defaults", {}, {}},
      {"amplitude 2.5", {{"amplitude1", 2.5f}}, {}},
      {"bias 3", {{"bias", 3.0f}}, {}},
      {"bias -2.5, amplitude -1.5", {{"bias", -2.5f}, {"amplitude1", -1.5f}}, {}},
      {"mix 0.1", {{"mix_ratio", 0.1f}}, {}},
      {"mix 0", {{"mix_ratio", 0.0f}}, {}},
      {"fractal", {}, {{"noiseType", 1}, {"octaves", 4}}},
      {"inflected fractal", {{"amplitude1", 1.7f}}, {{"noiseType", 2}, {"octaves", 3}}},
      {"marble", {}, {{"noiseType", 3}}},
      {"alternating amplitudes", {{"persistence", -1.2f}}, {{"noiseType", 1}, {"octaves", 3}}},
  };
  std::mt19937 random(66123);
  std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    for (const char *name : {"amplitude1", "persistence"}) set(new DefFloatParam(name, 1.0f));
    set(new DefFloatParam("bias", 0.0f));
    set(new DefFloatParam("mix_ratio", 0.5f));
    set(new DefIntParam("noiseType", 0));
    set(new DefIntParam("octaves", 3));
    set(new DefIntParam("use_3d_mapping", 0));
    set(new DefPluginParam("uvwgen", gen.get()));
    set(new DefPluginParam("color1_tex", &clear));
    set(new DefFloatParam("color1_tex_mult", 0.7f));
    set(new DefPluginParam("color2_tex", &half));
    set(new DefFloatParam("color2_tex_mult", 1.3f));
    for (const auto &f : r.floats) set(new DefFloatParam(f.first, f.second));
    for (const auto &i : r.ints) set(new DefIntParam(i.first, i.second));
    start();
    AColor lo, hi;
    tex->getTexColorBounds(lo, hi);
    for (int k = 0; k < 300; k++) {
      const Vector p(coordinate(random), coordinate(random), coordinate(random));
      const AColor c = at(p);
      for (int i = 0; i < 3; i++) {
        EXPECT_GE(c.color[i], lo.color[i] - 1e-5f) << p.x << " " << p.y << " " << p.z;
        EXPECT_LE(c.color[i], hi.color[i] + 1e-5f) << p.x << " " << p.y << " " << p.z;
      }
      EXPECT_EQ(c.alpha, 1.0f);
    }
  }
}

} // namespace
