// TexBitmap as the plug-in manager loads it, against a recording bitmap
// buffer: its descriptor and table, what reaches the buffer (uv, footprint,
// the tile switch), the missing-buffer warning and colours, the bounds and
// the gradient.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/plugins/textures/base/loaded_texture_test.h"
#include "tests/plugins/textures/base/recording_bitmap.h"
#include "tests/support/recording_progress.h"

using namespace TexFixtures;

namespace {

// A plug-in without the buffer interface.
class NotABitmap : public PluginBase {};

// Tests set their parameters first and then call start(). The recorder and the buffer are members
// so that they outlive the body of a test, since the parameters and the renderer hold pointers to
// them.
class TexBitmapTest : public LoadedTextureTest {
protected:
  void SetUp() override {
    open(TEXBITMAP_LIBRARY, "TexBitmap");
    // Attached before start(), so that a warning given while the first frame begins is already
    // recorded.
    renderer.sequence.progress = &progress;
  }
  int warnings() const {
    int n = 0;
    for (const RecordedMessage &m : progress.messages)
      n += m.level == 19998 && m.text == "[TexBitmap] No bitmap buffer specified.\n";
    return n;
  }

  RecordingProgress progress;
  RecordingBitmap buffer;
};

TEST_F(TexBitmapTest, DescriptorAndTable) {
  PluginLibDesc *lib = libs.load(LumoTest::inBuild(TEXBITMAP_LIBRARY));
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->getName(), "TexBitmap");
  EXPECT_STREQ(lib->getDescription(), "Bitmap Texture plugin for Lumo");
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 1);
  auto *desc = static_cast<LumoPluginDesc *>(libs.plugins()->findPluginDescByName("TexBitmap"));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->getPluginID(), 2004120521u);
  // The first two ids must be supported and the last two refused. 0x77780003 is also the interface
  // the "bitmap" parameter asks for below, so the texture does not pass for a buffer itself.
  for (uint64_t id : {0x77780002ull, 0x7776FFFFull, 0x77780003ull, 0x7782F8E5ull})
    EXPECT_EQ(desc->supportsInterface(id), id == 0x77780002ull || id == 0x7776FFFFull) << std::hex << id;
  const LumoParameterListDesc *table = desc->getParamDesc();
  ASSERT_NE(table, nullptr);
  const int n = table->getNumParams();
  // 13 rows at 0 to 12, "tile" at 13, 15 rows from "uvwgen" at 14 to 28, and "bitmap" at 29: 30 in
  // all.
  EXPECT_EQ(n, 13 + 1 + 15 + 1);
  EXPECT_STREQ(table->getParamName(13), "tile");
  EXPECT_EQ(table->getParamDefault(13)->getInt(0, 0.0), 1);
  EXPECT_STREQ(table->getParamName(14), "uvwgen");
  EXPECT_STREQ(table->getParamName(n - 1), "bitmap");
  EXPECT_EQ(table->getParamInterfaceId(n - 1), 0x77780003u);
  EXPECT_LT(table->findParam("wrap"), 0);
  EXPECT_LT(table->findParam("use_3d_mapping"), 0);
}

TEST_F(TexBitmapTest, TheTileSwitchArrivesAsOneOrZero) {
  set(new DefPluginParam("bitmap", &buffer));
  start();
  struct Row {
    int tile; // -1: left at its default
    int expected;
  };
  // The default has to come first, because a tile value once set stays in place for the later
  // rows. The 7 shows that a nonzero value is reduced to 1 and not passed on as it is.
  for (const Row &r : {Row{-1, 1}, Row{0, 0}, Row{1, 1}, Row{7, 1}}) {
    SCOPED_TRACE(r.tile);
    if (r.tile >= 0) {
      set(new DefIntParam("tile", r.tile));
      // A changed parameter gets a new frame before the lookups that depend on it.
      hooks->frameBegin(&renderer);
    }
    for (int filtering : {0, 1}) {
      at(Vector(1.25f, -0.5f, 0.0f), Vector(0.1f, 0.2f, 0.0f), filtering);
      EXPECT_EQ(buffer.lastTile, r.expected);
    }
  }
}

TEST_F(TexBitmapTest, FilteringReachesTheFilteredLookupWithTheFootprint) {
  set(new DefPluginParam("bitmap", &buffer));
  start();
  const AColor point = at(Vector(0.3f, 0.7f, 0.9f), Vector(0.01f, 0.02f, 0.5f), 0);
  EXPECT_EQ(buffer.last, "point");
  // Blue is 0.25 although w is 0.9: the recording buffer answers (u, v, 0.25, 1), and the default
  // adjustments must leave that exactly unchanged.
  EXPECT_EQ(point, AColor(0.3f, 0.7f, 0.25f, 1.0f));
  at(Vector(0.3f, 0.7f, 0.9f), Vector(0.01f, 0.02f, 0.5f), 1);
  EXPECT_EQ(buffer.last, "filtered");
  EXPECT_EQ(buffer.lastU, 0.3f);
  EXPECT_EQ(buffer.lastV, 0.7f);
  EXPECT_EQ(buffer.lastDu, 0.01f);
  EXPECT_EQ(buffer.lastDv, 0.02f);
  // Covers both lookups above, the point one and the filtered one.
  EXPECT_EQ(buffer.pixelCalls, 0);
}

TEST_F(TexBitmapTest, WChangesNothing) {
  set(new DefPluginParam("bitmap", &buffer));
  start();
  for (int filtering : {0, 1}) {
    SCOPED_TRACE(filtering);
    const AColor a = at(Vector(0.4f, 0.6f, 0.0f), Vector(0.1f, 0.1f, 0.0f), filtering);
    const AColor b = at(Vector(0.4f, 0.6f, -7.5f), Vector(0.1f, 0.1f, 3.0f), filtering);
    EXPECT_EQ(a, b);
  }
}

TEST_F(TexBitmapTest, WithoutABufferColourAndBoundsAreTransparentBlackAndEveryFrameWarns) {
  NotABitmap other;
  // The first pass sets no buffer at all, the second a plug-in lacking the buffer interface; both
  // must end the same way.
  for (bool named : {false, true}) {
    SCOPED_TRACE(named);
    // Closes the previous pass so that start() can run again. In the first pass it runs before any
    // start(), and the framework calls it once more after the test.
    TearDown();
    progress.messages.clear();
    if (named) set(new DefPluginParam("bitmap", &other));
    start();
    // start() begins one frame itself, hence one warning here and a second after the explicit
    // frameBegin.
    EXPECT_EQ(warnings(), 1);
    hooks->frameBegin(&renderer);
    EXPECT_EQ(warnings(), 2);
    EXPECT_EQ(at(Vector(0.5f, 0.5f, 0.0f)), AColor(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(at(Vector(0.5f, 0.5f, 0.0f), Vector(0.1f, 0.1f, 0.0f), 1), AColor(0.0f, 0.0f, 0.0f, 0.0f));
    AColor lo, hi;
    tex->getTexColorBounds(lo, hi);
    EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(hi, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  }
}

TEST_F(TexBitmapTest, NoWarningWithoutAProgressCallback) {
  // Undoes what SetUp attached. With no callback the count can only be 0, so the point is that the
  // frame begins without one and the lookup still gives transparent black.
  renderer.sequence.progress = nullptr;
  start();
  EXPECT_EQ(warnings(), 0);
  EXPECT_EQ(at(Vector(0.5f, 0.5f, 0.0f)), AColor(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(TexBitmapTest, ABufferSetBetweenFramesIsReadInTheNext) {
  start();
  EXPECT_EQ(at(Vector(0.5f, 0.25f, 0.0f)), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  set(new DefPluginParam("bitmap", &buffer));
  hooks->frameBegin(&renderer);
  EXPECT_EQ(at(Vector(0.5f, 0.25f, 0.0f)), AColor(0.5f, 0.25f, 0.25f, 1.0f));
}

TEST_F(TexBitmapTest, BoundsAreTheBuffersBeforeTheAdjustments) {
  set(new DefPluginParam("bitmap", &buffer));
  set(new DefIntParam("invert", 1));
  start();
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  EXPECT_NEAR(lo.color.r, 0.5f, 1e-6f);
  // The telling value: inverting as 1 - x would turn 0.9 into 0.1, whereas the low red of 0.5
  // would look the same either way.
  EXPECT_NEAR(hi.color.r, 0.9f, 1e-6f);
  EXPECT_NEAR(lo.alpha, 0.2f, 1e-6f);
  EXPECT_NEAR(hi.alpha, 0.6f, 1e-6f);
}

// The colour's intensity is (u + v + 0.25) / 3: the planar gradient is
// -0.01 / 3 along u and v, 0 along w.
TEST_F(TexBitmapTest, GradientIsThePlanarForm) {
  set(new DefPluginParam("bitmap", &buffer));
  start();
  // The second footprint has no extent along u, so a difference quotient there would divide by
  // zero; that component must come out as 0 while v keeps its slope.
  for (const Vector fp : {Vector(1e-3f, 1e-3f, 0.5f), Vector(0.0f, 1e-3f, 0.0f)}) {
    SCOPED_TRACE(fp.x);
    const Vector g = gradientAt(Vector(0.3f, 0.6f, 0.1f), fp);
    EXPECT_NEAR(g.x, fp.x != 0.0f ? -0.01f / 3.0f : 0.0f, 1e-5f);
    EXPECT_NEAR(g.y, -0.01f / 3.0f, 1e-5f);
    // Exactly 0, even for the first footprint, whose extent along w is 0.5.
    EXPECT_EQ(g.z, 0.0f);
  }
}

} // namespace
