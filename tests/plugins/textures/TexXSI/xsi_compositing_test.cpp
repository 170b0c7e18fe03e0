// The eight-colour mixer and the XSI layered texture: every blend mode on
// known colours, layer order and the layers in use, masks and their carried
// values, the fill values of short lists, bounds, and inputs or modes that
// have no rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugins/textures/TexXSI/tex_color8_mix.h"
#include "plugins/textures/TexXSI/tex_xsi_layered.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

void expectMixed(const AColor &c, float rgb, float a) {
  EXPECT_NEAR(c.color.r, rgb, 1e-6f);
  EXPECT_NEAR(c.color.g, rgb, 1e-6f);
  EXPECT_NEAR(c.color.b, rgb, 1e-6f);
  EXPECT_NEAR(c.alpha, a, 1e-6f);
}

AColor grey(float v, float a) { return AColor(v, v, v, a); }

struct BlendRow {
  int mode;
  float rgb, alpha;
};

// B = (0.25, a 0.5), C = (0.5, a 1), w = 0.5 on every channel. The mode value
// picks the row itself (4 multiplies), not the numbering of mode1's help text.
TEST(TexColor8Mix, EveryModeOnKnownColours) {
  const BlendRow rows[] = {{0, 0.4375f, 0.75f},  {1, 0.375f, 0.75f},   {2, 0.5f, 1.0f},      {3, 0.5f, 1.0f},
                           {4, 0.0625f, 0.25f},  {5, 0.0625f, 0.25f},  {6, 0.3125f, 0.625f}, {7, 0.25f, 0.5f},
                           {8, 0.25f, 0.5f},     {9, 0.0f, 0.0f},      {10, 0.125f, 0.5f},   {11, 0.125f, 0.5f},
                           {12, 0.4375f, 0.75f}, {13, 0.1875f, -0.5f}, {14, 0.375f, 0.75f},  {15, 0.375f, 0.75f},
                           {16, 0.0625f, 0.25f}, {17, 0.25f, 0.5f},    {99, 0.25f, 0.5f},    {-1, 0.25f, 0.5f}};
  for (const BlendRow &r : rows) {
    SCOPED_TRACE(r.mode);
    expectMixed(TexColor8Mix::blend(r.mode, grey(0.25f, 0.5f), grey(0.5f, 1.0f), grey(0.5f, 0.5f)), r.rgb, r.alpha);
  }
  // Modes 14 and 16 leave B under a black, fully transparent layer.
  for (int mode : {14, 16})
    expectMixed(TexColor8Mix::blend(mode, grey(0.25f, 0.5f), grey(0.0f, 0.0f), grey(1.0f, 1.0f)), 0.25f, 0.5f);
  // The visibility limit 1e-4 (as a float) is reached inclusively.
  const float limit = 9.999999747378752e-05f;
  expectMixed(TexColor8Mix::blend(14, grey(0.25f, 0.5f), grey(0.0f, limit), grey(1.0f, 1.0f)), 0.0f, limit);
  expectMixed(TexColor8Mix::blend(16, grey(0.25f, 0.5f), grey(0.0f, limit), grey(1.0f, 1.0f)), 0.0f, 0.5f * limit);
  expectMixed(TexColor8Mix::blend(14, grey(0.25f, 0.5f), grey(0.0f, 0.99f * limit), grey(1.0f, 1.0f)), 0.25f, 0.5f);
}

struct MixLayer {
  int index;
  InputTexture *color;
  int mode;
  InputTexture *weight;
  bool alpha;
};

AColor mixed(InputTexture *base, const std::vector<MixLayer> &layers) {
  TexHarness<TexColor8Mix> t;
  if (base) t.setLink("base_color", base);
  for (const MixLayer &l : layers) {
    const std::string n = std::to_string(l.index);
    if (l.color) t.setLink(("color" + n).c_str(), l.color);
    if (l.weight) t.setLink(("weight" + n).c_str(), l.weight);
    t.setInt(("mode" + n).c_str(), l.mode);
    t.setInt(("alpha" + n).c_str(), l.alpha);
    t.setInt(("inuse" + n).c_str(), 1);
  }
  t.start();
  FixtureContext rc;
  return t->evalColorUVW(rc, Vector(0.0f, 0.0f, 0.0f));
}

TEST(TexColor8Mix, LayersInUseBlendInLayerOrder) {
  InputTexture base(grey(0.2f, 1.0f)), plus(grey(0.3f, 1.0f)), half(grey(0.5f, 1.0f)), one(grey(1.0f, 1.0f)),
      clear(grey(0.8f, 0.0f)), layerColour(AColor(0.1f, 0.6f, 0.9f, 0.4f));
  expectMixed(mixed(&base, {}), 0.2f, 1.0f);
  // Mode 1 with weight 1 replaces the base, alpha too.
  const AColor replaced = mixed(&base, {{1, &layerColour, 1, &one, false}});
  EXPECT_EQ(replaced, layerColour.color);
  // The weight times a zero alpha leaves the base.
  expectMixed(mixed(&base, {{1, &clear, 1, &half, true}}), 0.2f, 1.0f);
  // Add (2) then multiply (4): (0.2 + 0.3) · 0.5; the other order would give 0.4.
  expectMixed(mixed(&base, {{1, &plus, 2, &one, false}, {3, &half, 4, &one, false}}), 0.25f, 2.0f);
}

TEST(TexColor8Mix, InUseIsReadAtEveryFrameAndBoundsSkipTheFirstLayer) {
  InputTexture base(grey(0.2f, 1.0f)), plus(grey(0.3f, 1.0f)), one(grey(1.0f, 1.0f)), wide(grey(0.5f, 1.0f));
  wide.lo = grey(-2.0f, 0.5f);
  wide.hi = grey(3.0f, 1.0f);
  TexHarness<TexColor8Mix> t;
  t.setLink("base_color", &base);
  t.setLink("color1", &wide);
  t.setLink("weight1", &one);
  t.setInt("inuse1", 1);
  t.setLink("color2", &plus);
  t.setLink("weight2", &one);
  t.setInt("mode2", 2);
  t.start();
  EXPECT_EQ(t->activeCount(), 1);
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, grey(0.0f, 1.0f));
  EXPECT_EQ(hi, grey(1.0f, 1.0f));
  t.setInt("inuse2", 1);
  t.start();
  EXPECT_EQ(t->activeCount(), 2);
  t->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, grey(0.0f, 1.0f));
  EXPECT_EQ(hi, grey(1.0f, 1.0f)); // the second layer's range is 0.3 alone
  for (int i = 3; i <= 7; i++) t.setInt(("inuse" + std::to_string(i)).c_str(), 1);
  t.start();
  EXPECT_EQ(t->activeCount(), 7);

  // The filtered colour is the average of five evaluations.
  FixtureContext rc;
  rc.filtering = 1;
  const int before = base.colorCalls;
  t->getTexColor(rc);
  EXPECT_EQ(base.colorCalls - before, 5);
}

// Nothing connected counts as opaque black; a layer without a colour, a
// weight or a rule (mode above 16) is left out.
TEST(TexColor8Mix, UnconnectedInputsAndUnknownModesAreSkipped) {
  InputTexture base(grey(0.2f, 1.0f)), one(grey(1.0f, 1.0f)), red(AColor(1.0f, 0.0f, 0.0f, 1.0f));
  expectMixed(mixed(nullptr, {}), 0.0f, 1.0f);
  for (const MixLayer &l : {MixLayer{1, nullptr, 1, &one, false}, MixLayer{2, &red, 1, nullptr, false},
                            MixLayer{3, &red, 99, &one, false}, MixLayer{4, &red, -3, &one, true}}) {
    SCOPED_TRACE(l.index);
    expectMixed(mixed(&base, {l}), 0.2f, 1.0f);
  }
}

struct Stack {
  std::vector<PluginBase *> textures;
  std::vector<PluginBase *> masks;
  std::vector<int> blendModes;
  std::vector<int> maskModes;
  std::vector<float> weights;
  std::vector<float> thresholds;
};

template <class L, class V> void setList(TexHarness<TexXSILayered> &t, const char *name, const std::vector<V> &v) {
  if (v.empty()) return;
  auto *p = new L(name);
  p->setCount(int(v.size()));
  for (size_t i = 0; i < v.size(); i++) *p->item(int(i)) = v[i];
  t.set(p);
}

void setStack(TexHarness<TexXSILayered> &t, const Stack &s) {
  auto *tex = new DefPluginListParam("textures");
  for (PluginBase *p : s.textures) tex->addPlugin(p);
  t.set(tex);
  if (!s.masks.empty()) {
    auto *masks = new DefPluginListParam("mask_textures");
    for (PluginBase *p : s.masks) masks->addPlugin(p);
    t.set(masks);
  }
  setList<DefIntListParam>(t, "blend_modes", s.blendModes);
  setList<DefIntListParam>(t, "mask_modes", s.maskModes);
  setList<DefFloatListParam>(t, "weights", s.weights);
  setList<DefFloatListParam>(t, "maskthresholds", s.thresholds);
  t.start();
}

AColor layered(const Stack &s, PluginBase *alpha = nullptr) {
  TexHarness<TexXSILayered> t;
  if (alpha) t.setLink("alpha", alpha);
  setStack(t, s);
  FixtureContext rc;
  return t->getTexColor(rc);
}

// R = (0.5, a 1) under L = (0.8, a 0.5) with weight 0.5, on premultiplied
// values: r = 0.5, ra = 1, l = 0.4, la = 0.25.
TEST(TexXSILayered, EveryBlendOnKnownColours) {
  const BlendRow rows[] = {{0, 0.6375f, 1.0f}, {1, 0.45f, 0.625f}, {2, 0.25f, 0.5f},   {3, 0.7f, 1.125f},
                           {4, 0.7f, 1.0f},    {5, 0.35f, 0.625f}, {6, 0.35f, 0.625f}, {7, 0.3f, 0.875f},
                           {8, 0.45f, 0.625f}, {9, 0.5f, 1.0f},    {10, 0.45f, 0.75f}, {11, 0.45f, 0.6875f},
                           {12, 0.6f, 1.0f},   {13, 0.45f, 1.5f},  {14, 0.6f, 1.0f},   {15, 0.5f, 1.0f},
                           {99, 0.5f, 1.0f},   {-1, 0.5f, 1.0f}};
  InputTexture back(grey(0.5f, 1.0f)), layer(grey(0.8f, 0.5f));
  for (const BlendRow &r : rows) {
    SCOPED_TRACE(r.mode);
    expectMixed(layered({{&back, &layer}, {}, {0, r.mode}, {}, {1.0f, 0.5f}, {}}), r.rgb, r.alpha);
  }
}

TEST(TexXSILayered, OverPlusAndShortLists) {
  InputTexture red(AColor(1.0f, 0.0f, 0.0f, 1.0f)), green(AColor(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_EQ(layered({{&red, &green}, {}, {0, 0}, {}, {1.0f, 1.0f}, {}}), green.color);
  EXPECT_EQ(layered({{&red, &green}, {}, {0, 3}, {}, {1.0f, 0.5f}, {}}), AColor(1.0f, 0.5f, 0.0f, 1.5f));
  // Past the end of blend_modes and weights: Over with weight 1, no mask.
  EXPECT_EQ(layered({{&red, &green}, {}, {3}, {}, {}, {}}), green.color);
  // A single texture is the result whatever the lists say.
  EXPECT_EQ(layered({{&red}, {}, {7}, {5}, {0.1f}, {}}), red.color);
  // An empty stack is opaque black.
  EXPECT_EQ(layered({}), AColor(0.0f, 0.0f, 0.0f, 1.0f));
}

// Masks of a layer added (Plus, weight 1) over opaque black: the result is
// the masked, premultiplied layer plus the black.
TEST(TexXSILayered, MasksScaleTheLayer) {
  InputTexture black(grey(0.0f, 1.0f)), quarter(grey(1.0f, 0.25f)), bright(grey(0.6f, 1.0f)), dim(grey(0.4f, 1.0f)),
      white(grey(1.0f, 1.0f));
  InputTexture halfGrey(grey(0.6f, 0.5f));
  InputFloatTexture mask(0.3f), mask08(0.8f);
  struct Row {
    const char *what;
    Stack stack;
    float rgb, alpha;
  };
  const Row rows[] = {
      // mode 4 on alpha 0.25: L·0.25 = (0.25, a 0.0625), premultiplied 0.015625 and 0.0625².
      {"alpha", {{&black, &quarter}, {}, {0, 3}, {0, 4}, {}, {}}, 0.015625f, 1.0f + 0.00390625f},
      {"threshold", {{&black, &white}, {}, {0, 3}, {0, 2}, {}, {0.0f, 0.3f}}, 0.3f * 0.3f, 1.0f + 0.09f},
      {"inverted threshold", {{&black, &white}, {}, {0, 3}, {0, 3}, {}, {0.0f, 0.3f}}, 0.7f * 0.7f, 1.0f + 0.49f},
      {"mask texture", {{&black, &white}, {nullptr, &mask}, {0, 3}, {0, 2}, {}, {0.0f, 0.9f}}, 0.09f, 1.09f},
      {"threshold passes", {{&black, &bright}, {}, {0, 3}, {0, 16}, {}, {0.0f, 0.5f}}, 0.6f, 2.0f},
      {"threshold removes", {{&black, &dim}, {}, {0, 3}, {0, 16}, {}, {0.0f, 0.5f}}, 0.0f, 1.0f},
      // mode 8 on (0.6, a 0.5): intensity·alpha 0.3 scales it to (0.18, a 0.15).
      {"intensity", {{&black, &halfGrey}, {}, {0, 3}, {0, 8}, {}, {}}, 0.18f * 0.15f, 1.0f + 0.0225f},
      // Of the bits 4, 8 and 16 the lowest set one decides.
      {"alpha before intensity", {{&black, &halfGrey}, {}, {0, 3}, {0, 12}, {}, {}}, 0.3f * 0.25f, 1.0625f},
      {"alpha before threshold", {{&black, &halfGrey}, {}, {0, 3}, {0, 20}, {}, {0.0f, 0.9f}}, 0.075f, 1.0625f},
      {"intensity before threshold", {{&black, &halfGrey}, {}, {0, 3}, {0, 24}, {}, {0.0f, 0.9f}}, 0.027f, 1.0225f},
      // Without a thresholds list the value is 0, not the described 1.
      {"missing threshold", {{&black, &white}, {}, {0, 3}, {0, 2}, {}, {}}, 0.0f, 1.0f},
      // Bit 1 alone inverts the value carried from the layer before: 0.3, then 0.7.
      {"carried",
       {{&black, &black, &white}, {}, {0, 3, 3}, {0, 2, 1}, {}, {0.0f, 0.3f, 0.9f}},
       0.49f,
       1.09f * 1.09f + 0.49f},
      // The mask-texture value and the threshold value are carried apart:
      // layer 3 inverts the threshold 0.3 of layer 1, not the mask 0.8 of
      // layer 2.
      {"carried apart",
       {{&black, &black, &black, &white}, {nullptr, nullptr, &mask08}, {0, 3, 3, 3}, {0, 2, 2, 1}, {}, {0.0f, 0.3f}},
       0.49f,
       (0.64f + 1.09f * 1.09f) * (0.64f + 1.09f * 1.09f) + 0.49f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    expectMixed(layered(r.stack), r.rgb, r.alpha);
  }
}

TEST(TexXSILayered, AlphaTextureAndBounds) {
  InputTexture red(AColor(1.0f, 0.0f, 0.0f, 1.0f)), green(AColor(0.0f, 1.0f, 0.0f, 1.0f));
  InputFloatTexture zero(0.0f);
  EXPECT_EQ(layered({{&red, &green}, {}, {}, {}, {}, {}}, &zero), AColor(0.0f, 0.0f, 0.0f, 0.0f));

  InputTexture ranged(grey(0.5f, 1.0f));
  ranged.lo = grey(0.2f, 1.0f);
  ranged.hi = grey(0.9f, 1.0f);
  TexHarness<TexXSILayered> one;
  setStack(one, {{&ranged}, {}, {}, {}, {}, {}});
  AColor lo, hi;
  one->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, ranged.lo);
  EXPECT_EQ(hi, ranged.hi);

  // Plus of two ranged layers: the sums of the bounds.
  TexHarness<TexXSILayered> two;
  setStack(two, {{&ranged, &ranged}, {}, {0, 3}, {}, {}, {}});
  two->getTexColorBounds(lo, hi);
  expectMixed(lo, 0.4f, 2.0f);
  expectMixed(hi, 1.8f, 2.0f);
  // A mask texture ranging over [0.2, 0.8]: pass 1 masks by the lower
  // bound, pass 2 widens by the upper one.
  InputTexture black(grey(0.0f, 1.0f)), white(grey(1.0f, 1.0f));
  InputFloatTexture mask(0.5f);
  mask.lo = 0.2f;
  mask.hi = 0.8f;
  TexHarness<TexXSILayered> masked;
  setStack(masked, {{&black, &white}, {nullptr, &mask}, {0, 3}, {0, 2}, {}, {}});
  masked->getTexColorBounds(lo, hi);
  expectMixed(lo, 0.04f, 1.04f);
  expectMixed(hi, 0.64f, 1.64f);

  TexHarness<TexXSILayered> none;
  setStack(none, {});
  none->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(hi, AColor(0.0f, 0.0f, 0.0f, 0.0f));
}

} // namespace
