// TexLayered as the plug-in manager loads it: the blend modes, the pairing
// of layers and modes, the final clamp and alpha multiplier, and bounds that
// hold every composite of random layers.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "tests/plugins/textures/base/loaded_texture_test.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

class TexLayeredTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(libs.load(LumoTest::inBuild(TEXLAYERED_LIBRARY)), nullptr);
    hooks = libs.create("TexLayered");
    ASSERT_NE(hooks, nullptr);
    tex = LoadedTextures::texture(hooks);
    ASSERT_NE(tex, nullptr);
  }
  void TearDown() override {
    if (started) hooks->renderEnd(&renderer);
  }
  void set(LumoPluginParameter *p) { ASSERT_EQ(libs.set(hooks, p), 1) << p->getName(); }
  void layers(const std::vector<PluginBase *> &list) {
    auto *p = new DefPluginListParam("textures");
    for (PluginBase *obj : list) p->addPlugin(obj);
    set(p);
  }
  void modes(const std::vector<int> &list) {
    auto *p = new DefIntListParam("blend_modes");
    p->setCount(int(list.size()));
    for (size_t i = 0; i < list.size(); i++) *p->item(int(i)) = list[i];
    set(p);
  }
  void frame() {
    if (!started) hooks->renderBegin(&renderer);
    started = true;
    hooks->frameBegin(&renderer);
  }
  AColor color() {
    rc.nextStamp();
    return tex->getTexColor(rc);
  }
  void bounds(AColor &lo, AColor &hi) { tex->getTexColorBounds(lo, hi); }

  LoadedTextures libs;
  FixtureRenderer renderer;
  LumoPluginInterface *hooks = nullptr;
  TextureInterface *tex = nullptr;
  FixtureContext rc;
  bool started = false;
};

void expectLayeredColor(const AColor &c, const AColor &e, float tol = 1e-6f) {
  EXPECT_NEAR(c.color.r, e.color.r, tol);
  EXPECT_NEAR(c.color.g, e.color.g, tol);
  EXPECT_NEAR(c.color.b, e.color.b, tol);
  EXPECT_NEAR(c.alpha, e.alpha, tol);
}

TEST_F(TexLayeredTest, TheBlendModesDefaultIsAnEmptyListOfOver) {
  LumoPluginParameter *def = hooks->getParameter("blend_modes");
  ASSERT_NE(def, nullptr) << "the type registers a default";
  EXPECT_EQ(def->getCount(0.0), 0);
  EXPECT_EQ(def->getInt(0, 0.0), 1) << "its element is Over";
}

TEST_F(TexLayeredTest, NoTexturesIsTransparentBlack) {
  frame();
  expectLayeredColor(color(), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  AColor lo, hi;
  bounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(hi, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(tex->getTexColorBumpGradient(rc), Vector(0.0f, 0.0f, 0.0f));
}

// Layers that are no colour textures are skipped (a UVW generator answers
// the colour texture's id with another interface); with none left the
// bounds are those of the empty composite, (0, 0, 0, 0).
TEST_F(TexLayeredTest, AllLayersEmpty) {
  InputFloatTexture notAColor(0.5f);
  PointUVWGenDesc genDesc;
  auto generator = make<PointUVWGen>(genDesc);
  layers({nullptr, &notAColor, generator.get()});
  frame();
  expectLayeredColor(color(), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  AColor lo, hi;
  bounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(hi, AColor(0.0f, 0.0f, 0.0f, 0.0f));
}

// The table of modes over a base (0.4, 0.2, 0.8, 0.6) laid Over an empty
// accumulator, then a layer (0.5, 1, 0.25) of alpha 0.5 by each mode.
TEST_F(TexLayeredTest, ModesOverABase) {
  InputTexture base(AColor(0.4f, 0.2f, 0.8f, 1.0f)), top(AColor(0.5f, 1.0f, 0.25f, 0.5f));
  layers({&base, &top});
  const float X[3] = {0.4f, 0.2f, 0.8f}, c[3] = {0.5f, 1.0f, 0.25f}, a = 0.5f;
  struct Row {
    int mode;
    float (*f)(float X, float c, float a);
    float alpha;
  };
  const Row rows[] = {
      {0, [](float, float c, float) { return c; }, 0.5f},
      {1, [](float X, float c, float a) { return X * (1 - a) + c * a; }, 1.0f},
      {2, [](float X, float, float a) { return X * a; }, 0.5f},
      {3, [](float X, float, float a) { return X * (1 - a); }, 0.5f},
      {4, [](float X, float c, float a) { return X + c * a; }, 1.0f},
      {5, [](float X, float c, float a) { return std::max(0.0f, X - c * a); }, 1.0f},
      {6, [](float X, float c, float a) { return X * (1 - a) + c * X * a; }, 1.0f},
      {7, [](float X, float c, float a) { return X * (1 - a) + std::fabs(c * a - X) * a; }, 1.0f},
      {8, [](float X, float c, float a) { return X * (1 - a) + std::max(c * a, X) * a; }, 1.0f},
      {9, [](float X, float c, float a) { return X * (1 - a) + std::min(c * a, X) * a; }, 1.0f},
      {10, [](float X, float c, float a) { return X + c * X * a; }, 1.0f},
      {11, [](float X, float c, float a) { return X - c * X * a; }, 1.0f},
      {12, [](float X, float c, float a) { return X * (1 - a) + c * X * 2.0f * a; }, 1.0f},
      {13, [](float X, float, float) { return X; }, 1.0f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.mode);
    modes({1, r.mode});
    frame();
    const AColor got = color();
    expectLayeredColor(got, AColor(r.f(X[0], c[0], a), r.f(X[1], c[1], a), r.f(X[2], c[2], a), r.alpha));
  }
}

TEST_F(TexLayeredTest, OverAndTheFinalClampAndMultiplier) {
  InputTexture half(AColor(1.0f, 0.6f, 0.2f, 0.5f)), white(AColor(1.0f, 1.0f, 1.0f, 1.0f));
  layers({&half});
  frame();
  expectLayeredColor(color(), AColor(0.5f, 0.3f, 0.1f, 0.5f));
  // Subtract drives red below 0, which the clamp returns to 0; the alpha
  // is never clamped. The multiplier m gives rgb m and alpha m - (1 - a) m.
  InputTexture bright(AColor(2.0f, 0.1f, 0.0f, 1.0f));
  InputFloatTexture m(0.5f);
  layers({&half, &bright});
  modes({1, 5});
  set(new DefPluginParam("alpha", &m));
  frame();
  expectLayeredColor(color(), AColor(0.0f, 0.1f, 0.05f, 0.5f - 0.5f * 0.5f));
  // Illuminate doubles the product term: a white layer doubles the colour.
  layers({&half, &white});
  modes({1, 12});
  set(new DefRealParam("alpha", 1.0));
  frame();
  expectLayeredColor(color(), AColor(1.0f, 0.6f, 0.2f, 0.5f));
  // No bump, whatever the layers' own gradients: none is asked.
  half.gradient = white.gradient = Vector(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(tex->getTexColorBumpGradient(rc), Vector(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(half.gradientCalls + white.gradientCalls, 0);
}

TEST_F(TexLayeredTest, ASingleModeValueMakesEveryLayerOver) {
  InputTexture a(AColor(1.0f, 0.0f, 0.0f, 1.0f)), b(AColor(0.0f, 0.0f, 1.0f, 0.5f));
  layers({&a, &b});
  set(new DefIntParam("blend_modes", 4));
  frame();
  expectLayeredColor(color(), AColor(0.5f, 0.0f, 0.5f, 1.0f));
}

TEST_F(TexLayeredTest, AnInvalidLayerKeepsThePairingByPosition) {
  InputTexture a(AColor(0.5f, 0.5f, 0.5f, 1.0f)), b(AColor(0.2f, 0.2f, 0.2f, 1.0f));
  InputFloatTexture notAColor(0.5f);
  layers({&a, &notAColor, &b});
  modes({1, 4, 5});
  frame();
  // b subtracts (its own mode 5), not adds.
  expectLayeredColor(color(), AColor(0.3f, 0.3f, 0.3f, 1.0f));
}

// A frame begin without its frame end replaces the frame's tables; the
// sanitizer build's leak check shows nothing is lost.
TEST_F(TexLayeredTest, RepeatedFrameBeginsKeepNothing) {
  InputTexture a(AColor(0.5f, 0.5f, 0.5f, 1.0f));
  layers({&a, &a, &a});
  modes({1, 1, 1, 4});
  for (int i = 0; i < 3; i++) frame();
  expectLayeredColor(color(), AColor(0.5f, 0.5f, 0.5f, 1.0f));
  hooks->frameEnd(&renderer);
  frame();
  expectLayeredColor(color(), AColor(0.5f, 0.5f, 0.5f, 1.0f));
}

// Random constant layers in every mode, with a random alpha multiplier,
// always composite inside the bounds.
TEST_F(TexLayeredTest, RandomLayersStayInsideTheirBounds) {
  std::mt19937 random(20260806);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), wide(-0.5f, 1.5f);
  for (int trial = 0; trial < 300; trial++) {
    SCOPED_TRACE(trial);
    const int n = 1 + int(unit(random) * 5.0f);
    std::vector<std::unique_ptr<InputTexture>> inputs;
    std::vector<PluginBase *> list;
    std::vector<int> modeList;
    for (int i = 0; i < n; i++) {
      inputs.push_back(std::make_unique<InputTexture>(AColor(wide(random), wide(random), wide(random), unit(random))));
      list.push_back(inputs.back().get());
      modeList.push_back(int(unit(random) * 14.0f));
    }
    layers(list);
    modes(modeList);
    InputFloatTexture m(wide(random));
    if (trial % 2) set(new DefPluginParam("alpha", &m));
    else set(new DefPluginParam("alpha", nullptr));
    frame();
    AColor lo, hi;
    bounds(lo, hi);
    const AColor c = color();
    for (int i = 0; i < 3; i++) {
      EXPECT_GE(c.color[i], lo.color[i] - 1e-5f);
      EXPECT_LE(c.color[i], hi.color[i] + 1e-5f);
    }
    EXPECT_GE(c.alpha, lo.alpha - 1e-5f);
    EXPECT_LE(c.alpha, hi.alpha + 1e-5f);
  }
}

} // namespace
