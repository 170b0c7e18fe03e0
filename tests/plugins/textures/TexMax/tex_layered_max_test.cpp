// TexLayeredMax: the rules by number on known colours, the first layer
// composited over, skipped and short lists, masks, the alpha texture, and
// bounds that hold the colours a layer stack gives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugins/textures/TexMax/tex_layered_max.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

// Compares within 1e-6 by non-fatal checks, so one wrong channel does not hide the others. A
// failure is reported at these lines, so callers that loop add a SCOPED_TRACE to tell which case
// it was.
void expectLayered(const AColor &c, float r, float g, float b, float a) {
  EXPECT_NEAR(c.color.r, r, 1e-6f);
  EXPECT_NEAR(c.color.g, g, 1e-6f);
  EXPECT_NEAR(c.color.b, b, 1e-6f);
  EXPECT_NEAR(c.alpha, a, 1e-6f);
}

// The lists run in parallel: index i of each one belongs to textures[i]. A null texture entry is
// allowed and still takes up its index. The pointers are borrowed, so the inputs must outlive
// every evaluation of the stack.
struct LayerStack {
  std::vector<PluginBase *> textures;
  std::vector<PluginBase *> masks;
  std::vector<int> modes;
  std::vector<float> opacities;
};

// Sets the lists and then starts the texture. Other parameters, such as the alpha link, must
// therefore be set on the harness before this call. An empty optional list is not set at all,
// which leaves the texture to its own defaults; the texture list is set even when it is empty.
void setLayers(TexHarness<TexLayeredMax> &t, const LayerStack &s) {
  auto *tex = new DefPluginListParam("textures");
  for (PluginBase *p : s.textures) tex->addPlugin(p);
  t.set(tex);
  if (!s.masks.empty()) {
    auto *masks = new DefPluginListParam("masks");
    for (PluginBase *p : s.masks) masks->addPlugin(p);
    t.set(masks);
  }
  if (!s.modes.empty()) {
    auto *modes = new DefIntListParam("blend_modes");
    // The count comes first because the values are then written through the pointers that item()
    // returns.
    modes->setCount(int(s.modes.size()));
    for (size_t i = 0; i < s.modes.size(); i++) *modes->item(int(i)) = s.modes[i];
    t.set(modes);
  }
  if (!s.opacities.empty()) {
    auto *ops = new DefFloatListParam("opacities");
    ops->setCount(int(s.opacities.size()));
    for (size_t i = 0; i < s.opacities.size(); i++) *ops->item(int(i)) = s.opacities[i];
    t.set(ops);
  }
  t.start();
}

// Builds a fresh texture for each call, so no state passes from one stack to the next. The harness
// dies on return and only the colour by value is left.
AColor layeredColor(const LayerStack &s) {
  TexHarness<TexLayeredMax> t;
  setLayers(t, s);
  FixtureContext rc;
  return t->getTexColor(rc);
}

TEST(TexLayeredMax, EmptyStackIsNothingAlsoWithAlpha) {
  InputFloatTexture half(0.5f);
  TexHarness<TexLayeredMax> t;
  // Linked before setLayers, which starts the texture. With no layer to scale, the alpha of 0.5
  // must not show up in the colour or in the bounds.
  t.setLink("alpha", &half);
  setLayers(t, {});
  FixtureContext rc;
  expectLayered(t->getTexColor(rc), 0.0f, 0.0f, 0.0f, 0.0f);
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  expectLayered(lo, 0.0f, 0.0f, 0.0f, 0.0f);
  expectLayered(hi, 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST(TexLayeredMax, OverAndTheFirstLayersRule) {
  InputTexture red(AColor(1.0f, 0.0f, 0.0f, 1.0f)), green(AColor(0.0f, 1.0f, 0.0f, 1.0f)),
      white(AColor(1.0f, 1.0f, 1.0f, 1.0f));
  // The opacity scales colour and alpha together: 1 × 0.5 in red and 1 × 0.5 in alpha, so the
  // result is a colour already multiplied by its alpha.
  expectLayered(layeredColor({{&red}, {}, {}, {0.5f}}), 0.5f, 0.0f, 0.0f, 0.5f);
  // The first layer is composited over whatever its number.
  for (int mode : {3, 19, 25, -4}) {
    SCOPED_TRACE(mode);
    expectLayered(layeredColor({{&red}, {}, {mode}, {0.5f}}), 0.5f, 0.0f, 0.0f, 0.5f);
  }
  // Rule 2 adds: (1, 0, 0) + (0, 1, 0) = (1, 1, 0), while alpha stays at 1 and does not become 2.
  expectLayered(layeredColor({{&red, &green}, {}, {0, 2}, {}}), 1.0f, 1.0f, 0.0f, 1.0f);
  // Red less white is (0, −1, −1) inside; only the result is raised to 0.
  expectLayered(layeredColor({{&red, &white}, {}, {0, 3}, {}}), 0.0f, 0.0f, 0.0f, 1.0f);
}

TEST(TexLayeredMax, SignedDifferenceKeepsItsSignBetweenLayers) {
  // Rule 19 takes the lower layer from the upper one, the reverse of rule 3. Raising the −0.5 to 0
  // between layers would lose it before the third layer is added.
  InputTexture dark(AColor(0.2f, 0.2f, 0.2f, 1.0f)), light(AColor(0.7f, 0.7f, 0.7f, 1.0f)),
      add(AColor(0.9f, 0.9f, 0.9f, 1.0f));
  // 0.7 under 0.2 by 19 gives −0.5; adding 0.9 gives 0.4, not 0.9.
  const AColor c = layeredColor({{&light, &dark, &add}, {}, {0, 19, 2}, {}});
  expectLayered(c, 0.4f, 0.4f, 0.4f, 1.0f);
}

TEST(TexLayeredMax, RulesOnKnownColours) {
  // a = 0.4 (the bottom layer, opaque), c = 0.8 with alpha 0.5, m = 1.
  struct Row {
    // The rule number of the upper layer; the bottom layer has 0 in each row.
    int mode;
    // The expected red channel. Both inputs are grey, so one channel is enough. Rule 0 gives 0.4 ×
    // (1 − 0.5) + 0.8 = 1.0: the upper colour is not scaled by its own alpha again. Rule 3 gives
    // 0.4 − 0.8, raised to 0. The rows from 11 down to 25 at the end expect 0.4, the value of the
    // bottom layer.
    float x;
  };
  const Row rows[] = {
      {0, 0.4f * 0.5f + 0.8f},
      {1, 0.5f * (0.8f + 0.4f * 1.5f)},
      {2, 1.2f},
      {3, 0.0f},
      {4, 0.4f},
      {5, 0.32f},
      {6, 0.5f},
      {7, 0.4f},
      {8, 0.8f},
      {9, 0.88f},
      {10, 1.0f},
      {14, 0.64f},
      {15, 0.4f + 0.6f * (std::sqrt(0.4f) - 0.4f)},
      {16, 0.4f + 0.6f - 0.4f * 0.6f},
      {19, 0.4f},
      {20, 0.4f + 0.8f - 0.64f},
      {22, 0.4f + 0.32f},
      {11, 0.4f},
      {12, 0.4f},
      {13, 0.4f},
      {17, 0.4f},
      {18, 0.4f},
      {21, 0.4f},
      {23, 0.4f},
      {24, 0.4f},
      {25, 0.4f},
  };
  InputTexture base(AColor(0.4f, 0.4f, 0.4f, 1.0f)), top(AColor(0.8f, 0.8f, 0.8f, 0.5f));
  for (const Row &row : rows) {
    SCOPED_TRACE(row.mode);
    const AColor c = layeredColor({{&base, &top}, {}, {0, row.mode}, {}});
    EXPECT_NEAR(c.color.r, row.x, 1e-6f);
  }
}

// Rule 6 is 1 − (1 − c) / a with a below and c above. For a = 0.5 and c = 0.6 this is 1 − 0.4 /
// 0.5 = 0.2. In red a is 0, where the quotient would be infinite, so the channel has to stay at 0.
TEST(TexLayeredMax, RuleSixLeavesAZeroChannelAlone) {
  InputTexture base(AColor(0.0f, 0.5f, 0.5f, 1.0f)), top(AColor(0.6f, 0.6f, 0.6f, 1.0f));
  const AColor c = layeredColor({{&base, &top}, {}, {0, 6}, {}});
  EXPECT_TRUE(std::isfinite(c.color.r));
  expectLayered(c, 0.0f, 0.2f, 0.2f, 1.0f);
}

// A skipped entry does not shift the other lists. In the first stack red keeps rule 1 from index 2
// and averages with green to 0.5 each. If the numbers moved up, red would get rule 3 and the
// result would be plain green.
TEST(TexLayeredMax, SkippedLayersShortListsMasksAndAlpha) {
  // The mask's mean is (0.9 + 0.3 + 0) / 3 = 0.4, without its alpha of 0. It scales red to (0.4,
  // 0, 0) with alpha 0.4; green is then added in full, and the adding rule leaves alpha at 0.4.
  InputTexture red(AColor(1.0f, 0.0f, 0.0f, 1.0f)), green(AColor(0.0f, 1.0f, 0.0f, 1.0f)),
      mask(AColor(0.9f, 0.3f, 0.0f, 0.0f));
  // An empty entry is skipped; green becomes the first layer.
  expectLayered(layeredColor({{nullptr, &green, &red}, {}, {2, 3, 1}, {}}), 0.5f, 0.5f, 0.0f, 1.0f);
  // Missing numbers are over (1), missing opacities 1.
  expectLayered(layeredColor({{&red, &green}, {}, {0}, {}}), 0.5f, 0.5f, 0.0f, 1.0f);
  // The mask counts by its mean (0.4); the second layer has none.
  expectLayered(layeredColor({{&red, &green}, {&mask}, {0, 2}, {}}), 0.4f, 1.0f, 0.0f, 0.4f);
  InputFloatTexture half(0.5f);
  TexHarness<TexLayeredMax> t;
  t.setLink("alpha", &half);
  setLayers(t, {{&red}, {}, {}, {}});
  FixtureContext rc;
  // The alpha texture scales the colour as well as the alpha, so red drops to 0.5 too.
  expectLayered(t->getTexColor(rc), 0.5f, 0.0f, 0.0f, 0.5f);
}

TEST(TexLayeredMax, SingleLayerBoundsAreTheLayersAndHoldItsColour) {
  InputTexture layer(AColor(0.3f, 0.6f, 0.9f, 1.0f));
  layer.lo = AColor(0.1f, 0.2f, 0.3f, 1.0f);
  layer.hi = AColor(0.5f, 0.8f, 1.0f, 1.0f);
  // The number of a lone layer must not widen or shift its bounds, even for 30, which is above the
  // numbers in the rule table.
  for (int mode : {0, 1, 2, 3, 4, 5, 6, 19, 30}) {
    SCOPED_TRACE(mode);
    TexHarness<TexLayeredMax> t;
    // The leading null entry uses up the 0, so that mode falls on the layer that is really first.
    setLayers(t, {{nullptr, &layer}, {}, {0, mode}, {}});
    AColor lo, hi;
    t->getTexColorBounds(lo, hi);
    expectLayered(lo, 0.1f, 0.2f, 0.3f, 1.0f);
    expectLayered(hi, 0.5f, 0.8f, 1.0f, 1.0f);
    FixtureContext rc;
    const AColor c = t->getTexColor(rc);
    // The layer's colour (0.3, 0.6, 0.9) lies inside its own lo and hi, so bounds passed on
    // unchanged must hold the result.
    for (int i = 0; i < 3; i++) {
      EXPECT_LE(lo.color[i], c.color[i]);
      EXPECT_GE(hi.color[i], c.color[i]);
    }
  }
}

TEST(TexLayeredMax, TablesLiveForOneFrame) {
  InputTexture red(AColor(1.0f, 0.0f, 0.0f, 1.0f));
  TexHarness<TexLayeredMax> t;
  setLayers(t, {{&red}, {}, {}, {}});
  FixtureContext rc;
  expectLayered(t->getTexColor(rc), 1.0f, 0.0f, 0.0f, 1.0f);
  // Ending the frame drops the layers: until the next frameBegin the texture answers like an empty
  // stack. The parameters remain, so frameBegin alone brings red back.
  t->frameEnd(&t.renderer);
  FixtureContext next;
  // The stamp moves on for each later call, so that an answer remembered under an earlier stamp
  // could not pass for a new one.
  next.shadeStamp = 2;
  expectLayered(t->getTexColor(next), 0.0f, 0.0f, 0.0f, 0.0f);
  t->frameBegin(&t.renderer);
  next.shadeStamp = 3;
  expectLayered(t->getTexColor(next), 1.0f, 0.0f, 0.0f, 1.0f);
}

} // namespace
