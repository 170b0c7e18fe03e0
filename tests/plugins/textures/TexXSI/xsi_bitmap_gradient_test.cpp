// The XSI bitmap texture over the core's bitmap buffer on a 2 x 2 PNG the
// test writes (flips, exposure, effects, the missing-buffer warning), and
// the XSI gradient's ramp, shapes, input pick, alpha output and clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/textures/TexXSI/tex_xsi_bitmap.h"
#include "plugins/textures/TexXSI/tex_xsi_gradient.h"
#include "tests/plugins/textures/base/png_fixture.h"
#include "tests/plugins/textures/base/recording_bitmap.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "tests/support/build_paths.h"
#include "tests/support/recording_progress.h"

using namespace TexFixtures;

namespace {

// Compares each channel separately, alpha included. A failure is reported at these lines and not
// at the caller's, so loops over many cases gain from a SCOPED_TRACE.
void expectNear(const AColor &c, const AColor &e, float tol = 1e-6f) {
  EXPECT_NEAR(c.color.r, e.color.r, tol);
  EXPECT_NEAR(c.color.g, e.color.g, tol);
  EXPECT_NEAR(c.color.b, e.color.b, tol);
  EXPECT_NEAR(c.alpha, e.alpha, tol);
}

// Runs the bitmap texture against the real BitmapBuffer plugin, loaded from the build, on a
// four-pixel image. The tests build their own texture harness, link it to the shared buffer and
// compare its result with what direct() reads from that buffer.
class TexXSIBitmapTest : public ::testing::Test {
protected:
  void SetUp() override {
    path = processFile(::testing::TempDir(), "xsi_bitmap_2x2");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the plugin opens it. The last pixel, bottom right, is the only one with an alpha
    // below 1.
    std::ofstream(path, std::ios::binary) << rgbaPng(2, 2, {255, 0, 0, 255, 0, 255, 0, 255,   // top
                                                            0, 0, 255, 255, 255, 255, 255, 51}); // bottom
    ASSERT_NE(libs.load(LumoTest::inBuild(LUMO_PLUGIN_DIR "/lumo_BitmapBuffer.so")), nullptr);
    bitmap = libs.create("BitmapBuffer");
    ASSERT_NE(bitmap, nullptr);
    libs.set(bitmap, new DefStringParam("file", path.c_str()));
    libs.set(bitmap, new DefIntParam("filter_type", 0));
    libs.set(bitmap, new DefRealParam("gamma", 1.0));
    scope = std::make_unique<RenderScope>(&renderer, std::vector<LumoPluginInterface *>{bitmap});
    buffer = static_cast<BitmapBufferInterface *>(bitmap->getPlugin()->newInterface(EXT_BITMAP_BUFFER));
    ASSERT_NE(buffer, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after an ASSERT has stopped SetUp, and reset() on an empty scope does
    // nothing. Otherwise it ends the render before the image file is removed.
    scope.reset();
    std::remove(path.c_str());
  }
  // Reference colour taken straight from the buffer, bypassing TexXSIBitmap, so the expectations
  // do not depend on how the buffer itself filters or places pixels.
  AColor direct(float u, float v) {
    AColor c;
    return buffer->getBitmapColor(c, u, v, 0);
  }
  // Has to be called before start(), as the texture picks up its buffer when the frame begins.
  void link(TexHarness<TexXSIBitmap> &t) {
    t.setLink("bitmap", bitmap->getPlugin());
    t.setInt("tile", 0);
  }

  std::string path;
  LoadedTextures libs;
  FixtureRenderer renderer;
  LumoPluginInterface *bitmap = nullptr;
  BitmapBufferInterface *buffer = nullptr;
  std::unique_ptr<RenderScope> scope;
  FixtureContext rc;
};

TEST_F(TexXSIBitmapTest, FlipsReadTheMirroredPoint) {
  // The four pixels are distinct, so a flip shows.
  EXPECT_NE(direct(0.25f, 0.25f), direct(0.75f, 0.25f));
  EXPECT_NE(direct(0.25f, 0.25f), direct(0.25f, 0.75f));
  struct Row {
    int flipU, flipV;
    float u, v;
  };
  // A flip replaces u by 1 - u or v by 1 - v, so a lookup at 0.25 must equal the direct read at
  // 0.75.
  for (const Row &r : {Row{0, 0, 0.25f, 0.25f}, Row{1, 0, 0.75f, 0.25f}, Row{0, 1, 0.25f, 0.75f}, Row{1, 1, 0.75f, 0.75f}}) {
    TexHarness<TexXSIBitmap> t;
    link(t);
    t.setInt("flip_u", r.flipU);
    t.setInt("flip_v", r.flipV);
    t.start();
    expectNear(t->evalColorUVW(rc, Vector(0.25f, 0.25f, 0.0f)), direct(r.u, r.v));
  }
}

TEST_F(TexXSIBitmapTest, ExposureScalesAllFourChannels) {
  // v grows upwards, so (0.75, 0.25) falls in the bottom right pixel, the translucent one. Its
  // alpha shows whether the exposure scales that channel as well.
  const AColor c = direct(0.75f, 0.25f);
  EXPECT_LT(c.alpha, 1.0f);
  for (float e : {0.0f, 1.0f, -1.0f}) {
    TexHarness<TexXSIBitmap> t;
    link(t);
    t.setFloat("exposure", e);
    t.start();
    // The factor is 2^e: 1, 2 and 0.5 for the three exposures.
    expectNear(t->evalColorUVW(rc, Vector(0.75f, 0.25f, 0.0f)), c * std::exp2(e));
  }
}

TEST_F(TexXSIBitmapTest, NeutralEffectsKeepTheColourAndDefaultsShift) {
  const AColor c = direct(0.3f, 0.6f);
  TexHarness<TexXSIBitmap> t;
  link(t);
  t.setInt("enable_effects", 1);
  t.setFloat("hue", 0.0);
  t.setFloat("brightness", 0.0);
  // The grey switch is on, yet the expected colour is the unchanged one: it must not alter the
  // colour lookup.
  t.setInt("rgba_to_grayscl", 1);
  t.start();
  expectNear(t->evalColorUVW(rc, Vector(0.3f, 0.6f, 0.0f)), c);
  // The registered defaults: a hue shift of 100 degrees and +1 on every channel.
  TexHarness<TexXSIBitmap> d;
  link(d);
  d.setInt("enable_effects", 1);
  d.start();
  // The arguments after the colour are hue shift, saturation, factor and offset. Red moved by 100
  // degrees lands in the second 60-degree sector, 100/60 - 1 = 2/3 of the way through, so red
  // falls to 1 - 2/3 = 1/3 while green is full.
  AColor shifted(TexXSIBitmap::effects(Color(1.0f, 0.0f, 0.0f), 100.0f, 1.0f, 1.0f, 0.0f), 1.0f);
  EXPECT_NEAR(shifted.color.r, 1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(shifted.color.g, 1.0f, 1e-6f);
  EXPECT_NEAR(shifted.color.b, 0.0f, 1e-6f);
  // (0, 1) is the top left corner, the pure red pixel.
  const AColor red = direct(0.0f, 1.0f);
  const Color expected = TexXSIBitmap::effects(red.color, 100.0f, 1.0f, 1.0f, 1.0f);
  expectNear(d->evalColorUVW(rc, Vector(0.0f, 1.0f, 0.0f)), AColor(expected, red.alpha));
  // Blue is 0 after the hue shift, so the 1 comes from the offset alone.
  EXPECT_NEAR(expected.b, 1.0f, 1e-6f);
  // Hues beyond the circle or negative take the last sector's
  // rule, (v, p, q), with finite channels.
  for (float hue : {1000.0f, -500.0f, 1e30f}) {
    // 1e30 is far beyond the range of int, where converting a float is undefined in C++, so the
    // sector must not come from an unguarded cast.
    const Color c = TexXSIBitmap::effects(Color(0.8f, 0.4f, 0.2f), hue, 1.0f, 1.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b)) << hue;
  }
  // Saturation 0 gives the grey L·fg + fb; brightness -300 clamps to -1.
  const Color grey = TexXSIBitmap::effects(Color(0.2f, 0.4f, 0.6f), 0.0f, 0.0f, 0.5f, 0.0f);
  // L = 0.06 + 0.236 + 0.066 = 0.362, and the factor 0.5 brings every channel to 0.181.
  const float L = 0.3f * 0.2f + 0.59f * 0.4f + 0.11f * 0.6f;
  EXPECT_NEAR(grey.r, 0.5f * L, 1e-6f);
  EXPECT_NEAR(grey.b, 0.5f * L, 1e-6f);
  TexHarness<TexXSIBitmap> dark;
  link(dark);
  dark.setInt("enable_effects", 1);
  dark.setFloat("hue", 0.0);
  dark.setFloat("brightness", -300.0);
  dark.start();
  // Red (1, 0, 0) plus the clamped offset of -1 gives (0, -1, -1): the channels may go negative,
  // and alpha keeps its value.
  expectNear(dark->evalColorUVW(rc, Vector(0.0f, 1.0f, 0.0f)), AColor(0.0f, -1.0f, -1.0f, red.alpha));
}

TEST_F(TexXSIBitmapTest, BoundsAreTheBuffersWithoutEffects) {
  TexHarness<TexXSIBitmap> t;
  link(t);
  t.setInt("enable_effects", 1);
  t.setFloat("exposure", 2.0);
  t.start();
  AColor lo, hi, blo, bhi;
  // The bounds are passed through from the buffer, with neither the exposure nor the effects
  // applied.
  t->getTexColorBounds(lo, hi);
  buffer->getBitmapColorBounds(blo, bhi);
  EXPECT_EQ(lo, blo);
  EXPECT_EQ(hi, bhi);
}

// The flips move the lookup point, never the footprint; the tile switch
// reaches the buffer as 1 or 0.
TEST(TexXSIBitmap, FilteredLookupsTakeTheFootprintUnflipped) {
  RecordingBitmap buffer;
  PointUVWGenDesc genDesc;
  std::unique_ptr<PointUVWGen> gen = make<PointUVWGen>(genDesc);
  gen->uvw = Vector(0.25f, 0.3f, 0.0f);
  gen->footprint = Vector(0.1f, 0.2f, 0.0f);
  TexHarness<TexXSIBitmap> t;
  t.setLink("bitmap", &buffer);
  t.setLink("uvwgen", gen.get());
  t.setInt("flip_u", 1);
  t.setInt("flip_v", 1);
  t.setInt("tile", 3);
  t.start();
  FixtureContext rc;
  // Filtering in the context makes getTexColor take the filtered lookup, the one that carries a
  // footprint.
  rc.filtering = 1;
  t->getTexColor(rc);
  EXPECT_EQ(buffer.last, "filtered");
  // The point becomes (1 - 0.25, 1 - 0.3) = (0.75, 0.7), while the footprint stays (0.1, 0.2) with
  // its sign kept.
  EXPECT_FLOAT_EQ(buffer.lastU, 0.75f);
  EXPECT_FLOAT_EQ(buffer.lastV, 0.7f);
  EXPECT_EQ(buffer.lastDu, 0.1f);
  EXPECT_EQ(buffer.lastDv, 0.2f);
  EXPECT_EQ(buffer.lastTile, 1);
}

TEST(TexXSIBitmap, WithoutABufferWarnsEveryFrameAndIsBlank) {
  RecordingProgress progress;
  TexHarness<TexXSIBitmap> t;
  t.renderer.sequence.progress = &progress;
  // The link is set, but to a texture that is no bitmap buffer; the wrong kind of plugin counts as
  // none.
  InputTexture notABuffer;
  t.setLink("bitmap", &notABuffer);
  t.start();
  // The second start() stands for a second frame, and the warning has to come again instead of
  // once per texture.
  t.start();
  int warnings = 0;
  // Each comparison adds 0 or 1. The text must match completely, including the line break at its
  // end.
  for (const RecordedMessage &m : progress.messages) warnings += m.text == "[TexXSIBitmap] No bitmap buffer specified.\n";
  EXPECT_EQ(warnings, 2);
  FixtureContext rc;
  EXPECT_EQ(t->evalColorUVW(rc, Vector(0.5f, 0.5f, 0.0f)), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(hi, AColor(0.0f, 0.0f, 0.0f, 0.0f));
}

// Keys of a gradient harness: colour inputs it links and positions it sets.
struct GradientKeys {
  // The harness is given the addresses of these inputs, so a test declares its keys before the
  // harness and they outlive it.
  InputTexture black{AColor(0.0f, 0.0f, 0.0f, 1.0f)};
  InputTexture white{AColor(1.0f, 1.0f, 1.0f, 1.0f)};
};

// Evaluates at a given uv directly, without a uvw generator. The harness must have been started,
// since start() builds the ramp from the keys.
AColor xsiGradientAt(TexHarness<TexXSIGradient> &t, float u, float v) {
  FixtureContext rc;
  return t->evalColorUVW(rc, Vector(u, v, 0.0f));
}

void linkKeys(TexHarness<TexXSIGradient> &t, GradientKeys &k) {
  t.setLink("color1", &k.black);
  t.setLink("color2", &k.white);
}

TEST(TexXSIGradient, DefaultsRunVerticallyAndKeysAreSorted) {
  GradientKeys k;
  k.black.color = AColor(0.2f, 0.4f, 0.6f, 1.0f);
  {
    TexHarness<TexXSIGradient> t;
    linkKeys(t, k);
    t.start();
    EXPECT_EQ(t->rampCount(), 2);
    // With v = 0.25 the mix is three quarters of the first key and one quarter of white, (0.4,
    // 0.55, 0.7). The u of 0.9 would give another mix if the default ran horizontally.
    expectNear(xsiGradientAt(t, 0.9f, 0.25f), k.black.color * 0.75f + k.white.color * 0.25f);
  }
  {
    TexHarness<TexXSIGradient> t;
    linkKeys(t, k);
    // The first colour is placed above the second, so the ramp has to be ordered by position and
    // not by key number.
    t.setFloat("pos_color1", 0.8);
    t.setFloat("pos_color2", 0.2);
    t.start();
    expectNear(xsiGradientAt(t, 0.0f, 0.2f), k.white.color);
    expectNear(xsiGradientAt(t, 0.0f, 0.8f), k.black.color);
  }
  {
    TexHarness<TexXSIGradient> t;
    linkKeys(t, k);
    t.setInt("invert_direction", 1);
    t.start();
    // Inverting swaps the ends: v = 0 now reads the top of the ramp.
    expectNear(xsiGradientAt(t, 0.0f, 0.0f), k.white.color);
    expectNear(xsiGradientAt(t, 0.0f, 1.0f), k.black.color);
  }
}

TEST(TexXSIGradient, InvertDirectionIsAListOfOne) {
  TexHarness<TexXSIGradient> t;
  const int i = t.table.findParam("invert_direction");
  ASSERT_GE(i, 0);
  // A count of 1 marks a list holding one value, while -1 marks a plain parameter such as clip.
  EXPECT_EQ(t.table.getParamCount(i), 1);
  EXPECT_EQ(t.table.getParamCount(t.table.findParam("clip")), -1);
}

TEST(TexXSIGradient, Shapes) {
  struct Row {
    int type;
    double u, v, expected;
  };
  // Columns are type, u, v and the expected ramp position. Type 0 follows v, type 1 follows u, and
  // type 4 averages them, (0.2 + 0.4) / 2 = 0.3. Type 2 is 0 at the centre, and type 5 runs from
  // corner (0, 1) to corner (1, 0). The numbers 6 and -1 behave like type 0.
  const Row rows[] = {{0, 0.3, 0.7, 0.7},  {1, 0.3, 0.7, 0.3},   {2, 0.5, 0.5, 0.0}, {2, 1.0, 0.5, std::sqrt(0.5)},
                      {3, 0.1, 0.5, 0.5},  {3, 0.5, 0.5, 0.5},   {3, 0.5, 0.0, 0.0}, {3, 0.5, 1.0, 1.0},
                      {4, 0.2, 0.4, 0.3},  {5, 0.0, 1.0, 0.0},   {5, 1.0, 0.0, 1.0}, {6, 0.3, 0.7, 0.7},
                      {-1, 0.3, 0.7, 0.7}};
  for (const Row &r : rows) EXPECT_NEAR(TexXSIGradient::shape(r.type, r.u, r.v), r.expected, 1e-7) << r.type;
}

TEST(TexXSIGradient, InputPicksOneColourForEveryPoint) {
  GradientKeys k;
  struct Row {
    float input;
    float grey;
  };
  // An input of 2 is past the last key and gives white. An input of 0 is a real position and gives
  // black; it does not switch the input off.
  for (const Row &r : {Row{0.5f, 0.5f}, Row{2.0f, 1.0f}, Row{0.0f, 0.0f}, Row{0.25f, 0.25f}}) {
    TexHarness<TexXSIGradient> t;
    linkKeys(t, k);
    t.setFloat("input", r.input);
    t.start();
    // Two different v values must give the same colour, because the input replaces the position
    // taken from uv.
    for (float v : {0.0f, 0.9f}) expectNear(xsiGradientAt(t, 0.1f, v), AColor(r.grey, r.grey, r.grey, 1.0f));
    // Back to -1 at a later frame: the uv gradient again.
    t.setFloat("input", -1.0);
    t.start();
    expectNear(xsiGradientAt(t, 0.1f, 0.9f), AColor(0.9f, 0.9f, 0.9f, 1.0f));
  }
}

TEST(TexXSIGradient, AlphaOutputAndClip) {
  GradientKeys k;
  InputFloatTexture half(0.5f);
  TexHarness<TexXSIGradient> t;
  linkKeys(t, k);
  t.setFloat("pos_color1", 0.2);
  t.setFloat("pos_color2", 0.8);
  t.setInt("alpha_output", 1);
  t.setLink("alpha_factor", &half);
  t.start();
  // The output is the ramp's alpha, 1 for both keys, times the factor 0.5, written to all four
  // channels. Both end positions belong to the ramp.
  for (float v : {0.2f, 0.5f, 0.8f}) expectNear(xsiGradientAt(t, 0.0f, v), AColor(0.5f, 0.5f, 0.5f, 0.5f));
  // Outside the keys the nearest key's plain colour is returned, without the alpha output or its
  // factor.
  expectNear(xsiGradientAt(t, 0.0f, 0.1f), k.black.color);
  expectNear(xsiGradientAt(t, 0.0f, 0.9f), k.white.color);

  TexHarness<TexXSIGradient> c;
  linkKeys(c, k);
  c.setFloat("pos_color1", 0.2);
  c.setFloat("pos_color2", 0.8);
  c.setInt("clip", 1);
  c.start();
  // With clip on, points outside the keys become transparent black instead of taking the nearest
  // key.
  expectNear(xsiGradientAt(c, 0.0f, 0.1f), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  expectNear(xsiGradientAt(c, 0.0f, 0.9f), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  // The middle of the ramp is (0.5 - 0.2) / (0.8 - 0.2) = 0.5, so clipping leaves points inside
  // untouched.
  expectNear(xsiGradientAt(c, 0.0f, 0.5f), AColor(0.5f, 0.5f, 0.5f, 1.0f));
}

// The cases without a rule of their own: an unknown shape is vertical, an
// alpha output without its factor uses 1, no keys give (0, 0, 0, 0), a
// single key hit exactly gives its colour, and keys that stand together
// give the lower one.
TEST(TexXSIGradient, CasesWithoutARule) {
  GradientKeys k;
  {
    TexHarness<TexXSIGradient> t;
    linkKeys(t, k);
    t.setInt("gradient_type", 9);
    t.start();
    expectNear(xsiGradientAt(t, 0.9f, 0.25f), AColor(0.25f, 0.25f, 0.25f, 1.0f));
  }
  {
    TexHarness<TexXSIGradient> t;
    linkKeys(t, k);
    t.setInt("alpha_output", 1);
    t.start();
    expectNear(xsiGradientAt(t, 0.0f, 0.5f), AColor(1.0f, 1.0f, 1.0f, 1.0f));
  }
  {
    TexHarness<TexXSIGradient> t;
    // A position of -1 takes the key out of the ramp, although a colour may still be linked to it.
    t.setFloat("pos_color1", -1.0);
    t.setFloat("pos_color2", -1.0);
    t.start();
    EXPECT_EQ(t->rampCount(), 0);
    expectNear(xsiGradientAt(t, 0.0f, 0.5f), AColor(0.0f, 0.0f, 0.0f, 0.0f));
    // An input picks a place on the ramp, and with no keys there is still nothing to pick.
    t.setFloat("input", 0.5);
    t.start();
    expectNear(xsiGradientAt(t, 0.0f, 0.5f), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  }
  {
    TexHarness<TexXSIGradient> t;
    linkKeys(t, k);
    t.setFloat("pos_color2", -1.0);
    t.setFloat("pos_color1", 0.5);
    t.start();
    expectNear(xsiGradientAt(t, 0.0f, 0.5f), k.black.color);
  }
  {
    TexHarness<TexXSIGradient> t;
    linkKeys(t, k);
    // Two keys at one position leave an interval of width 0, which must not be divided by; the
    // first colour is returned.
    t.setFloat("pos_color1", 0.5);
    t.setFloat("pos_color2", 0.5);
    t.start();
    expectNear(xsiGradientAt(t, 0.0f, 0.5f), k.black.color);
    // The input lies below both keys, so the lower one is used here too.
    t.setFloat("input", 0.2);
    t.start();
    expectNear(xsiGradientAt(t, 0.0f, 0.5f), k.black.color);
  }
}

TEST(TexXSIGradient, BoundsFromTheSecondKeyOn) {
  GradientKeys k;
  k.black.lo = AColor(-1.0f, -1.0f, -1.0f, -1.0f);
  k.white.hi = AColor(2.0f, 2.0f, 2.0f, 2.0f);
  TexHarness<TexXSIGradient> t;
  linkKeys(t, k);
  t.start();
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  // The -1 set as the first key's lower bound does not reach the result, while the 2 of the second
  // key's upper bound does.
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(hi, AColor(2.0f, 2.0f, 2.0f, 2.0f));
}

} // namespace
