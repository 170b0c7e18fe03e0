// TexRamp as the plug-in manager loads it: its table, the nine ramp kinds,
// the interpolations, the wrap, the sort, the uv noise against the noise
// tables, the HSV conversions and bounds that hold every value.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "plugins/textures/TexRamp/ramp_hsv.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

// The colours list of a scene: each element a constant or a plug-in.
class RampColorList : public DefParamBase {
public:
  // Named after the plug-in's own colors parameter, which this list stands in for when ramp() sets
  // it.
  RampColorList() : DefParamBase("colors") {}
  int getCount(double) override { return int(colors.size()); }
  AColor getAColor(int i, double) override { return colors[size_t(i)]; }
  // Null means the element is the plain constant from getAColor(). The index is not checked here,
  // so objects must have as many elements as colors.
  PluginBase *getObject(int i, double, const char ** = nullptr) override { return objects[size_t(i)]; }
  LumoParameterType getType(int, double) override { return paramtype_acolor; }
  // Grows both vectors together, which keeps an index valid for getAColor() and getObject() alike.
  void add(const AColor &c, PluginBase *obj = nullptr) {
    colors.push_back(c);
    objects.push_back(obj);
  }
  std::vector<AColor> colors;
  std::vector<PluginBase *> objects;
};

const AColor rampBlack(0.0f, 0.0f, 0.0f, 1.0f), rampWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Opens the plug-in without starting a render, so a test can set parameters first and then call
// start(). A test that changes parameters after start() calls hooks->frameBegin() before its next
// lookup.
class TexRampTest : public LoadedTextureTest {
protected:
  void SetUp() override { open(TEXRAMP_LIBRARY, "TexRamp"); }
  // Sets the colours and positions of a ramp.
  void ramp(const std::vector<AColor> &colors, const std::vector<float> &positions,
            const std::vector<PluginBase *> &objects = {}) {
    auto *c = new RampColorList;
    // The objects list may be shorter than the colours: the elements past its end get null and
    // remain constants.
    for (size_t i = 0; i < colors.size(); i++) c->add(colors[i], i < objects.size() ? objects[i] : nullptr);
    set(c);
    // Positions go in exactly as given, unsorted and unclamped, because sorting them is part of
    // what the tests check.
    auto *p = new DefFloatListParam("positions");
    p->setCount(int(positions.size()));
    for (size_t i = 0; i < positions.size(); i++) *p->item(int(i)) = positions[i];
    set(p);
  }
  void blackToWhite() { ramp({rampBlack, rampWhite}, {0.0f, 1.0f}); }
  // Hides the base class's at(), so the lookup there has to be named in full. The third coordinate
  // is fixed at 0.
  AColor at(float u, float v) { return LoadedTextureTest::at(Vector(u, v, 0.0f)); }
};

// One tolerance serves all four channels, so a wrong alpha fails as surely as a wrong colour.
void expectRampColor(const AColor &c, const AColor &e, float tol = 1e-6f) {
  EXPECT_NEAR(c.color.r, e.color.r, tol);
  EXPECT_NEAR(c.color.g, e.color.g, tol);
  EXPECT_NEAR(c.color.b, e.color.b, tol);
  EXPECT_NEAR(c.alpha, e.alpha, tol);
}

AColor rampGrey(float x) { return AColor(x, x, x, 1.0f); }

TEST_F(TexRampTest, DescriptorAndOwnTable) {
  auto *desc = static_cast<LumoPluginDesc *>(libs.plugins()->findPluginDescByName("TexRamp"));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->getPluginID(), 200512270u);
  const LumoParameterListDesc *table = desc->getParamDesc();
  std::vector<std::string> names;
  // Reads the names from positions to the end of the table, so a parameter added, dropped or moved
  // in that stretch fails the comparison. If positions is not found, the loop does not run and the
  // empty list fails it too.
  for (int i = table->findParam("positions"); i >= 0 && i < table->getNumParams(); i++)
    names.push_back(table->getParamName(i));
  const std::vector<std::string> expected = {"positions",
                                             "colors",
                                             "type",
                                             "interpolation",
                                             "u_wave",
                                             "v_wave",
                                             "noise_amount",
                                             "noise_frequency",
                                             "hue_noise_amount",
                                             "hue_noise_frequency",
                                             "saturation_noise_amount",
                                             "saturation_noise_frequency",
                                             "value_noise_amount",
                                             "value_noise_frequency"};
  EXPECT_EQ(names, expected);
  for (const char *absent : {"tile", "use_3d_mapping", "wrap", "uv_noise_phase"})
    EXPECT_LT(table->findParam(absent), 0) << absent;
  // The table spells this name un_noise_phase, and the loop above makes sure that the uv_ spelling
  // is not found.
  EXPECT_GE(table->findParam("un_noise_phase"), 0);
  const int positions = table->findParam("positions");
  // The two lists report their counts differently: -1 for positions, 0 for colors.
  EXPECT_EQ(table->getParamCount(positions), -1);
  ASSERT_NE(table->getParamDefault(positions), nullptr);
  EXPECT_FLOAT_EQ(table->getParamDefault(positions)->getFloat(0, 0.0), 0.5f);
  EXPECT_EQ(table->getParamCount(table->findParam("colors")), 0);
}

TEST_F(TexRampTest, BlackToWhiteIsV) {
  blackToWhite();
  start();
  // No type is set, so this also pins the default kind: it reads v, and the fixed u of 0.3 must
  // not show.
  for (float v : {0.0f, 0.1f, 0.5f, 0.73f, 1.0f}) {
    SCOPED_TRACE(v);
    expectRampColor(at(0.3f, v), rampGrey(v));
  }
}

// The ramp coordinate of each kind, read through the black-to-white ramp.
TEST_F(TexRampTest, CoordinateKinds) {
  // With black at 0 and white at 1 the red channel equals the ramp coordinate, so t can be read
  // straight from the colour.
  blackToWhite();
  struct Row {
    int type;
    float u, v, t;
  };
  start();
  // Some rows by hand: kind 2 averages, (0.3 + 0.8) / 2 = 0.55. Kind 5 fits twice the larger
  // distance from the centre, 2 x 0.1 = 0.2 at (0.6, 0.45). Kind 6 multiplies two ramps, 1 x 0.5
  // at (0, 0.25), and kind 8 adds the distances, 0.5 + 0.25 = 0.75. Kind -2 reads the start of the
  // ramp. Kind 7 is left to the corner tests, as it has no single coordinate.
  for (const Row &r :
       {Row{1, 0.3f, 0.8f, 0.3f},  Row{2, 0.3f, 0.8f, 0.55f}, Row{3, 0.5f, 0.5f, 0.5f},   Row{3, 0.5f, 0.9f, 0.5f},
        Row{3, 0.9f, 0.5f, 0.75f}, Row{4, 0.5f, 0.5f, 0.0f},  Row{4, 0.0f, 0.0f, 1.0f},   Row{4, 1.0f, 0.0f, 1.0f},
        Row{4, 0.0f, 1.0f, 1.0f},  Row{4, 1.0f, 1.0f, 1.0f},  Row{5, 0.5f, 0.0f, 1.0f},   Row{5, 1.0f, 0.3f, 1.0f},
        Row{5, 0.6f, 0.45f, 0.2f}, Row{6, 0.5f, 0.2f, 0.0f},  Row{6, 0.1f, 0.5f, 0.0f},   Row{6, 0.0f, 0.0f, 1.0f},
        Row{6, 1.0f, 1.0f, 1.0f},  Row{6, 0.0f, 0.25f, 0.5f}, Row{8, 0.0f, 0.25f, 0.75f}, Row{-2, 0.3f, 0.8f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << r.type << " " << r.u << " " << r.v);
    set(new DefIntParam("type", r.type));
    // The new type takes effect with the next frame, so the call has to come between set() and the
    // lookup.
    hooks->frameBegin(&renderer);
    const AColor c = at(r.u, r.v);
    EXPECT_NEAR(c.color.r, r.t, 1e-5f);
    // The UV product multiplies the alphas too: 1 x 1.
    EXPECT_NEAR(c.alpha, 1.0f, 1e-6f);
  }
}

TEST_F(TexRampTest, TypesBeyondTheTableAndNoEntriesAreTransparentBlack) {
  blackToWhite();
  set(new DefIntParam("type", 9));
  start();
  // Alpha is 0 here, unlike the negative kind in CoordinateKinds, which still gives an opaque
  // colour from the ramp.
  expectRampColor(at(0.3f, 0.3f), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  set(new DefIntParam("type", 0));
  // Type is back at a valid kind by now, so the transparent result can come only from the empty
  // lists.
  ramp({}, {});
  hooks->frameBegin(&renderer);
  expectRampColor(at(0.3f, 0.3f), AColor(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(TexRampTest, WrapOnlyOutsideTheUnitRange) {
  blackToWhite();
  start();
  struct Row {
    float v, value;
  };
  // Exactly 1.0 has to stay 1.0: a plain fractional part would turn it into 0 and make the white
  // end black. Outside the range the fraction counts, so 1.25 gives 0.25, and -0.25 comes in from
  // the top as 0.75.
  for (const Row &r : {Row{1.25f, 0.25f}, Row{-0.25f, 0.75f}, Row{1.0f, 1.0f}, Row{0.0f, 0.0f}, Row{3.5f, 0.5f}}) {
    SCOPED_TRACE(r.v);
    EXPECT_NEAR(at(0.2f, r.v).color.r, r.value, 1e-6f);
  }
}

TEST_F(TexRampTest, InterpolationKinds) {
  // Positions inside 0 and 1 leave room on both sides for the end colours. F is (0.3 - 0.2) / (0.6
  // - 0.2) = 0.25 and G is 1 - F.
  ramp({rampBlack, rampWhite}, {0.2f, 0.6f});
  start();
  // v 0.3: F 0.25, G 0.75.
  struct Row {
    int interpolation;
    float value;
  };
  // By kind: 0 holds the lower entry, 1 is F, 2 is F squared = 0.0625, 3 is 1 - G squared =
  // 0.4375, and 4 is 3F^2 - 2F^3 = 0.1875 - 0.03125 = 0.15625. Kinds 5 and 6 come out the same as
  // linear for these two entries.
  for (const Row &r : {Row{0, 0.0f}, Row{1, 0.25f}, Row{2, 0.0625f}, Row{3, 1.0f - 0.5625f}, Row{4, 0.15625f},
                       Row{5, 0.25f}, Row{6, 0.25f}, Row{7, 0.0f}, Row{-1, 0.0f}}) {
    SCOPED_TRACE(r.interpolation);
    set(new DefIntParam("interpolation", r.interpolation));
    hooks->frameBegin(&renderer);
    const AColor c = at(0.5f, 0.3f);
    EXPECT_NEAR(c.color.r, r.value, 1e-6f);
    // Unknown kinds give (0, 0, 0, 0) between entries, alpha included.
    EXPECT_EQ(c.alpha, r.interpolation >= 0 && r.interpolation <= 6 ? 1.0f : 0.0f);
    // Outside the positions: the end colours, whatever the kind.
    EXPECT_EQ(at(0.5f, 0.1f).color.r, 0.0f);
    EXPECT_EQ(at(0.5f, 0.9f).color.r, 1.0f);
  }
}

TEST_F(TexRampTest, EntriesAreSortedByPositionExceptForFourCorners) {
  const AColor red(1.0f, 0.0f, 0.0f, 1.0f), green(0.0f, 1.0f, 0.0f, 1.0f);
  // The list is deliberately out of order. Red and green lie 5e-7 apart: different floats, but
  // closer than the 1e-6 that counts as equal for the sort.
  ramp({rampWhite, red, rampBlack, green}, {1.0f, 0.5f, 0.0f, 0.5f + 5e-7f});
  start();
  expectRampColor(at(0.5f, 0.0f), rampBlack);
  expectRampColor(at(0.5f, 1.0f), rampWhite);
  // Positions within 1e-6 keep their list order: red before green, so a
  // lookup just past 0.5 blends from green.
  expectRampColor(at(0.5f, 0.5f), red);
  // The four-corner kind keeps the list: white, red, black, green.
  set(new DefIntParam("type", 7));
  hooks->frameBegin(&renderer);
  // List index to corner: 0 at (0, 0), 1 at (1, 0), 2 at (0, 1) and 3 at (1, 1). Sorting by
  // position would put black first and fail here.
  expectRampColor(at(0.0f, 0.0f), rampWhite);
  expectRampColor(at(1.0f, 0.0f), red);
  expectRampColor(at(0.0f, 1.0f), rampBlack);
  expectRampColor(at(1.0f, 1.0f), green);
  // The centre weighs each corner by a quarter: red is in white and red, 2/4, green in white and
  // green, 2/4, and blue in white alone, 1/4.
  expectRampColor(at(0.5f, 0.5f), AColor(0.5f, 0.5f, 0.25f, 1.0f));
}

TEST_F(TexRampTest, FourCornersLoseTheWeightOfMissingEntries) {
  // Three entries leave the corner at (1, 1) without a colour.
  ramp({rampWhite, rampWhite, rampWhite}, {0.0f, 0.5f, 1.0f});
  set(new DefIntParam("type", 7));
  start();
  expectRampColor(at(1.0f, 1.0f), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  // Three quarters of white remain. The weights are not scaled back up to 1, and alpha drops along
  // with the colour.
  expectRampColor(at(0.5f, 0.5f), AColor(0.75f, 0.75f, 0.75f, 0.75f));
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  // Every entry is white, yet the lower bound has to reach 0, because the missing corner pulls the
  // result down to transparent black.
  expectRampColor(lo, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  expectRampColor(hi, rampWhite);
}

TEST_F(TexRampTest, TexturedEntriesAreEvaluatedAtTheContext) {
  InputTexture red(AColor(1.0f, 0.0f, 0.0f, 1.0f));
  // The second entry's constant is black, so red in the result can come only from the texture.
  ramp({rampBlack, rampBlack}, {0.0f, 1.0f}, {nullptr, &red});
  start();
  expectRampColor(at(0.5f, 0.25f), AColor(0.25f, 0.0f, 0.0f, 1.0f));
  // One lookup costs one evaluation of the input.
  EXPECT_EQ(red.colorCalls, 1);
  // A non-texture object stands for its constant, also a UVW generator,
  // which answers the colour texture's id with another interface.
  InputFloatTexture notAColor(0.5f);
  // The constants are black and white again, so an object that is wrongly evaluated shows up as
  // something other than grey 0.25.
  ramp({rampBlack, rampWhite}, {0.0f, 1.0f}, {nullptr, &notAColor});
  hooks->frameBegin(&renderer);
  expectRampColor(at(0.5f, 0.25f), rampGrey(0.25f));
  ramp({rampBlack, rampWhite}, {0.0f, 1.0f}, {gen.get(), nullptr});
  hooks->frameBegin(&renderer);
  expectRampColor(at(0.5f, 0.25f), rampGrey(0.25f));
}

// The distortion offsets u and v alike by twice the amount times the noise
// at fifteen times the frequency; the factors do not compound over frames.
TEST_F(TexRampTest, DistortionNoiseMovesUAndVByOneOffset) {
  blackToWhite();
  set(new DefFloatParam("noise_amount", 0.1f));
  start();
  // A second set of noise tables, built by the test itself, gives a reference value that does not
  // pass through the plug-in.
  PerlinNoise tables;
  tables.init();
  NoiseParams unit;
  // Repeated frames catch factors that are multiplied in place: a second doubling of the amount
  // would move the result away from g.
  for (int frame = 0; frame < 3; frame++) {
    SCOPED_TRACE(frame);
    hooks->frameBegin(&renderer);
    for (int type : {0, 1}) {
      set(new DefIntParam("type", type));
      hooks->frameBegin(&renderer);
      const float u = 0.43f, v = 0.31f;
      // 0.2 is twice the amount 0.1, and 7.5 is fifteen times a frequency of 0.5, which the test
      // leaves at its default.
      const float g = float(0.2 * tables.noise(unit, u * 7.5f, v * 7.5f, 0.0));
      // With a noise of 0 the check below would pass even if nothing were distorted.
      ASSERT_NE(g, 0.0f);
      EXPECT_NEAR(at(u, v).color.r, (type == 0 ? v : u) + g, 1e-6f) << type;
    }
  }
}

TEST_F(TexRampTest, WavesBendUAndVFromTheUnbentCoordinates) {
  blackToWhite();
  set(new DefFloatParam("u_wave", 0.1f));
  set(new DefFloatParam("v_wave", 0.05f));
  set(new DefIntParam("type", 1));
  start();
  const float u = 0.4f, v = 0.15f;
  // By numbers: sin(2 pi 0.15) = 0.809 moves u from 0.4 to 0.319, and sin(2 pi 0.4) = 0.588 moves
  // v from 0.15 to 0.179. Taking the bent u for v would give about 0.195 instead, far outside the
  // tolerance. The two waves have opposite signs.
  const float expectedU = u - 0.1f * float(std::sin(double(v * 3.1415927f * 2.0f)));
  const float expectedV = v + 0.05f * float(std::sin(double(u * 3.1415927f * 2.0f)));
  EXPECT_NEAR(at(u, v).color.r, expectedU, 1e-6f);
  set(new DefIntParam("type", 0));
  hooks->frameBegin(&renderer);
  EXPECT_NEAR(at(u, v).color.r, expectedV, 1e-6f);
}

// An RGB colour and the HSV expected for it, with the hue in degrees and saturation and value as
// fractions.
struct RampHSVRow {
  float r, g, b, h, s, v;
};

TEST(RampHSV, ConversionsAndTheirEdges) {
  // Magenta has to come out as 300, not -60. A grey gets hue 0, while black gets -1 and so can be
  // told from a grey.
  for (const RampHSVRow &c :
       {RampHSVRow{1, 0, 0, 0, 1, 1}, RampHSVRow{0, 1, 0, 120, 1, 1}, RampHSVRow{0, 0, 1, 240, 1, 1},
        RampHSVRow{1, 0, 1, 300, 1, 1}, RampHSVRow{0.5f, 0.5f, 0.5f, 0, 0, 0.5f}, RampHSVRow{0, 0, 0, -1, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b);
    const RampHSV hsv = rampRGBToHSV(c.r, c.g, c.b);
    EXPECT_NEAR(hsv.h, c.h, 1e-4f);
    EXPECT_NEAR(hsv.s, c.s, 1e-6f);
    EXPECT_NEAR(hsv.v, c.v, 1e-6f);
  }
  // A hue at 360 is red, not the sector past magenta.
  float r, g, b;
  for (float h : {360.0f, 359.9999f}) {
    rampHSVToRGB({h, 1.0f, 1.0f}, r, g, b);
    EXPECT_EQ(r, 1.0f) << h;
    EXPECT_NEAR(g, 0.0f, 1e-4f) << h;
    EXPECT_NEAR(b, 0.0f, 1e-4f) << h;
  }
  // A grey that saturation noise lifts takes the hue 0: a red tint.
  rampHSVToRGB({rampRGBToHSV(0.5f, 0.5f, 0.5f).h, 0.5f, 0.5f}, r, g, b);
  // With hue 0 red takes the value itself, 0.5, and the other two channels take 0.5 x (1 - 0.5) =
  // 0.25.
  EXPECT_FLOAT_EQ(r, 0.5f);
  EXPECT_FLOAT_EQ(g, 0.25f);
  EXPECT_FLOAT_EQ(b, 0.25f);
}

TEST_F(TexRampTest, BlackStaysBlackUnderSaturationNoise) {
  // A single entry gives its colour at any coordinate, so the three lookups differ only in their
  // noise. Black has hue -1 and value 0: however far the noise lifts the saturation, the zero
  // value has to keep the channels at 0.
  ramp({rampBlack}, {0.5f});
  set(new DefFloatParam("saturation_noise_amount", 1.0f));
  start();
  for (float u : {0.1f, 0.37f, 0.8f}) expectRampColor(at(u, 0.3f), rampBlack);
}

TEST_F(TexRampTest, BoundsOfConstantsHoldTheConstants) {
  ramp({AColor(0.2f, 0.5f, 0.1f, 1.0f), AColor(0.6f, 0.3f, 0.9f, 0.5f)}, {0.0f, 1.0f});
  start();
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  // The bounds go channel by channel: green takes its minimum from the second entry and red from
  // the first, so neither bound is the colour of an entry.
  expectRampColor(lo, AColor(0.2f, 0.3f, 0.1f, 0.5f));
  expectRampColor(hi, AColor(0.6f, 0.5f, 0.9f, 1.0f));
}

// Random ramps of every kind, interpolation and noise setting evaluate
// inside their bounds.
TEST_F(TexRampTest, RandomRampsStayInsideTheirBounds) {
  // The fixed seed repeats the same trials on each run, and SCOPED_TRACE names the one that
  // failed.
  std::mt19937 random(66111);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), wide(-0.5f, 1.5f);
  // Owns the input textures for the whole test, since the ramp gets bare pointers. Holding them by
  // unique_ptr keeps their addresses unchanged while the vector grows.
  std::vector<std::unique_ptr<InputTexture>> inputs;
  start();
  for (int trial = 0; trial < 60; trial++) {
    SCOPED_TRACE(trial);
    // The count can be 0, so the empty ramp is tried as well.
    const int n = int(unit(random) * 6.0f);
    std::vector<AColor> colors;
    std::vector<float> positions;
    std::vector<PluginBase *> objects;
    for (int i = 0; i < n; i++) {
      colors.emplace_back(wide(random), wide(random), wide(random), unit(random));
      positions.push_back(unit(random));
      PluginBase *obj = nullptr;
      if (unit(random) < 0.3f) {
        inputs.push_back(std::make_unique<InputTexture>(AColor(unit(random), unit(random), unit(random), 1.0f)));
        // Opens the input's lower bound to black, so that the reported range is wider than the one
        // colour it returns.
        inputs.back()->lo = AColor(0.0f, 0.0f, 0.0f, 1.0f);
        obj = inputs.back().get();
      }
      objects.push_back(obj);
    }
    ramp(colors, positions, objects);
    set(new DefIntParam("type", int(unit(random) * 11.0f) - 1));
    set(new DefIntParam("interpolation", int(unit(random) * 9.0f) - 1));
    // Each amount is 0 about half the time, so the trials mix noises that are on with noises that
    // are off.
    for (const char *amount : {"hue_noise_amount", "saturation_noise_amount", "value_noise_amount", "noise_amount"})
      set(new DefFloatParam(amount, unit(random) < 0.5f ? 0.0f : unit(random)));
    hooks->frameBegin(&renderer);
    AColor lo, hi;
    tex->getTexColorBounds(lo, hi);
    for (int k = 0; k < 20; k++) {
      // Coordinates from -0.5 to 1.5 take the wrap into the check too.
      const float u = wide(random), v = wide(random);
      const AColor c = at(u, v);
      for (int i = 0; i < 3; i++) {
        EXPECT_GE(c.color[i], lo.color[i] - 1e-5f) << u << " " << v;
        EXPECT_LE(c.color[i], hi.color[i] + 1e-5f) << u << " " << v;
      }
      EXPECT_GE(c.alpha, lo.alpha - 1e-5f);
      EXPECT_LE(c.alpha, hi.alpha + 1e-5f);
    }
  }
}

// Colours below 0 under value noise: a saturation above 1 (the largest
// channel above 0) carries a raised value without limit below 0, a negative
// saturation (every channel below 0) without limit above 1.
TEST_F(TexRampTest, ValueNoiseOfColoursBelowZeroStaysInsideTheBounds) {
  struct Row {
    AColor color;
    bool below, above;
  };
  start();
  // By the usual formulas the first colour has saturation (0.05 + 0.5) / 0.05 = 11, so a value
  // raised to 1 gives a channel of 1 - 11 = -10. The second has 0.499 / -0.001 = -499, so even a
  // value of 0.1 gives 0.1 x 500 = 50. In the third the largest channel is exactly 0, the edge
  // between the two, and neither limit is passed.
  for (const Row &r : {Row{AColor(0.05f, -0.5f, 0.0f, 1.0f), true, false},
                       Row{AColor(-0.001f, -0.5f, -0.2f, 1.0f), false, true},
                       Row{AColor(0.0f, -0.5f, -0.2f, 1.0f), false, false}}) {
    SCOPED_TRACE(testing::Message() << r.color.color.r << " " << r.color.color.g << " " << r.color.color.b);
    // With one entry the base colour is the same everywhere, so only the noise varies along u.
    ramp({r.color}, {0.5f});
    set(new DefFloatParam("value_noise_amount", 1.0f));
    hooks->frameBegin(&renderer);
    AColor lo, hi;
    tex->getTexColorBounds(lo, hi);
    float least = 1e30f, most = -1e30f;
    for (int i = 0; i < 400; i++) {
      const AColor c = at(0.0025f * i, 0.37f);
      for (int k = 0; k < 3; k++) {
        // No slack here, unlike in the random test: the bounds have to hold to the last bit.
        EXPECT_GE(c.color[k], lo.color[k]) << i;
        EXPECT_LE(c.color[k], hi.color[k]) << i;
        least = std::fmin(least, c.color[k]);
        most = std::fmax(most, c.color[k]);
      }
    }
    // The noise does reach beyond the colour's own channels and [0, 1].
    EXPECT_EQ(least < -1.0f, r.below);
    EXPECT_EQ(most > 1.0f, r.above);
  }
}

TEST_F(TexRampTest, GradientIsPlanar) {
  blackToWhite();
  start();
  // The ramp rises along v with slope 1, so only y may change: it is half of the 0.02 step with
  // the sign reversed. The large third component must leave no trace in z.
  const Vector g = gradientAt(Vector(0.3f, 0.4f, 0.2f), Vector(0.01f, 0.02f, 0.5f));
  EXPECT_NEAR(g.x, 0.0f, 1e-6f);
  EXPECT_NEAR(g.y, -0.01f, 1e-5f);
  EXPECT_EQ(g.z, 0.0f);
}

} // namespace
