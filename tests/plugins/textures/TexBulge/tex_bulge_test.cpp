// TexBulge as the plug-in manager loads it: its table, the bump in the tile,
// the gaps, the widths that leave no bump and the bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace TexFixtures;

namespace {

class TexBulgeTest : public LoadedTextureTest {
protected:
  void SetUp() override { open(TEXBULGE_LIBRARY, "TexBulge"); }
  float bulgeAt(float u, float v) {
    const AColor c = at(Vector(u, v, 0.0f));
    EXPECT_EQ(c.alpha, 1.0f);
    EXPECT_EQ(c.color.r, c.color.g);
    EXPECT_EQ(c.color.r, c.color.b);
    return c.color.r;
  }
};

TEST_F(TexBulgeTest, DescriptorAndOwnRows) {
  auto *desc = static_cast<LumoPluginDesc *>(libs.plugins()->findPluginDescByName("TexBulge"));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->getPluginID(), 200505137u);
  const LumoParameterListDesc *table = desc->getParamDesc();
  for (const char *absent : {"tile", "use_3d_mapping", "wrap"}) EXPECT_LT(table->findParam(absent), 0) << absent;
  const int uWidth = table->findParam("u_width"), vWidth = table->findParam("v_width");
  ASSERT_EQ(vWidth, uWidth + 1);
  EXPECT_EQ(vWidth, table->getNumParams() - 1);
  for (int i : {uWidth, vWidth}) {
    EXPECT_FLOAT_EQ(table->getParamDefault(i)->getFloat(0, 0.0), 0.1f);
    EXPECT_EQ(table->getParamHelp(i), nullptr);
  }
}

TEST_F(TexBulgeTest, BumpAndGapsWithTheDefaults) {
  start();
  struct Row {
    float u, v, l;
  };
  for (const Row &r : {Row{0.5f, 0.5f, 1.0f}, Row{0.3f, 0.5f, 0.80247f}, Row{0.02f, 0.5f, 0.0f}, Row{1.5f, -0.5f, 1.0f},
                       Row{0.5f, 0.97f, 0.0f}, Row{-0.7f, 0.5f, 0.80247f}}) {
    SCOPED_TRACE(testing::Message() << r.u << " " << r.v);
    EXPECT_NEAR(bulgeAt(r.u, r.v), r.l, 1e-5f);
  }
}

// Widths of 1 and more leave the whole tile a gap (at 1 even the centre line,
// where the ramp's slope would be infinite); a negative width no gap.
TEST_F(TexBulgeTest, WidthsWithoutABump) {
  struct Row {
    float width;
    bool gap;
  };
  start();
  for (const Row &r : {Row{1.0f, true}, Row{1.5f, true}, Row{-0.2f, false}}) {
    SCOPED_TRACE(r.width);
    set(new DefFloatParam("u_width", r.width));
    hooks->frameBegin(&renderer);
    for (float u : {0.0f, 0.1f, 0.5f, 0.75f, 0.999f}) {
      const float l = bulgeAt(u, 0.5f);
      EXPECT_FALSE(std::isnan(l)) << u;
      if (r.gap) EXPECT_EQ(l, 0.0f) << u;
      else EXPECT_GT(l, 0.0f) << u;
    }
  }
}

TEST_F(TexBulgeTest, BoundsIgnoreTheWidthsAndTheGradientIsPlanar) {
  set(new DefFloatParam("u_width", 0.7f));
  start();
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(hi, AColor(1.0f, 1.0f, 1.0f, 1.0f));
  const Vector g = gradientAt(Vector(0.42f, 0.5f, 0.0f), Vector(0.01f, 0.01f, 0.3f));
  EXPECT_LT(g.x, 0.0f);
  EXPECT_EQ(g.z, 0.0f);
}

} // namespace
