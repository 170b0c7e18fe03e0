// TexRemap as the plug-in manager loads it: float curves by interpolation
// type, sorting and inverted output, textured keys, the hsv round trip, the
// undefined type, and every output inside its bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "plugins/textures/TexRemap/remap_curve.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

// A float list whose chosen elements hand out a plug-in, as a scene's mixed
// list of values and textures does.
class MixedFloatList : public DefFloatListParam {
public:
  MixedFloatList(const char *name, const std::vector<float> &v) : DefFloatListParam(name) {
    setCount(int(v.size()));
    for (int i = 0; i < int(v.size()); i++) *item(i) = v[size_t(i)];
  }
  // Elements without a plug-in answer with the list itself rather than null. The map can still be
  // filled after the list has been set.
  PluginBase *getObject(int i, double, const char ** = nullptr) override {
    auto it = objects.find(i);
    return it != objects.end() ? it->second : this;
  }
  // Plug-ins by element index. The pointers are not owned, so the textures have to outlive the
  // frames that use them.
  std::map<int, PluginBase *> objects;
};

DefIntListParam *intList(const char *name, const std::vector<int> &v) {
  auto *p = new DefIntListParam(name);
  p->setCount(int(v.size()));
  for (int i = 0; i < int(v.size()); i++) *p->item(i) = v[size_t(i)];
  return p;
}

// One point of a curve. The type belongs to the stretch from this key up to the next, as the rows
// of FloatCurveInterpolations show.
struct Key {
  float position, value;
  int type;
};

// Loads the plug-in for each test and drives it through two interfaces: tex for colours and flt
// for floats. Tests set parameters, call frame() to make them take effect, and then look up.
class TexRemapTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(libs.load(LumoTest::inBuild(TEXREMAP_LIBRARY)), nullptr);
    hooks = libs.create("TexRemap");
    ASSERT_NE(hooks, nullptr);
    tex = LoadedTextures::texture(hooks);
    flt = static_cast<TextureFloatInterface *>(hooks->getPlugin()->newInterface(EXT_TEXTURE_FLOAT));
    ASSERT_NE(flt, nullptr);
  }
  // Members are destroyed in reverse order, which would take value and rc away before scope.
  // Ending the render here lets it finish while they still exist.
  void TearDown() override { scope.reset(); }
  void set(LumoPluginParameter *p) { ASSERT_EQ(libs.set(hooks, p), 1) << p->getName(); }
  // The first call opens the render scope and later calls begin another frame inside it, so a test
  // can use the same call after any change of parameters.
  void frame() {
    if (!scope) scope = std::make_unique<RenderScope>(&renderer, std::vector<LumoPluginInterface *>{hooks});
    else hooks->frameBegin(&renderer);
  }
  // The keys of curve name (float, red, ..., value); the values list kept.
  MixedFloatList *curve(const std::string &name, const std::vector<Key> &keys) {
    // Splits the keys into the three parallel lists that the plug-in takes, in the order given, so
    // unsorted keys reach it unsorted. The values list is returned so that a test can attach
    // textures before calling frame().
    std::vector<float> p, v;
    std::vector<int> t;
    for (const Key &k : keys) p.push_back(k.position), v.push_back(k.value), t.push_back(k.type);
    auto *positions = new DefFloatListParam(strings.emplace_back(name + "_positions").c_str());
    positions->setCount(int(p.size()));
    for (int i = 0; i < int(p.size()); i++) *positions->item(i) = p[size_t(i)];
    set(positions);
    auto *values = new MixedFloatList(strings.emplace_back(name + "_values").c_str(), v);
    set(values);
    set(intList(strings.emplace_back(name + "_types").c_str(), t));
    return values;
  }
  // The input arrives through the value texture, so input_value must be connected to it first. The
  // new stamp marks this as a different lookup from the last one, although the context is the same
  // object.
  float floatAt(float input) {
    value.value = input;
    rc.nextStamp();
    return flt->getTexFloat(rc);
  }

  // Holds the parameter names built in curve(). A deque does not move its elements when it grows
  // at the end, so the c_str() pointers stay valid, and as the first member it is destroyed last.
  std::deque<std::string> strings;
  LoadedTextures libs;
  FixtureRenderer renderer;
  LumoPluginInterface *hooks = nullptr;
  TextureInterface *tex = nullptr;
  TextureFloatInterface *flt = nullptr;
  std::unique_ptr<RenderScope> scope;
  FixtureContext rc;
  InputFloatTexture value;
};

TEST_F(TexRemapTest, PartsAndDescriptor) {
  PluginBase *plugin = hooks->getPlugin();
  // The interfaces must be the very ones the fixture holds, not new objects made for the request.
  EXPECT_EQ(plugin->newInterface(EXT_TEXTURE), static_cast<PluginInterface *>(tex));
  EXPECT_EQ(flt->getPlugin(), plugin);
  EXPECT_EQ(plugin->newInterface(EXT_LUMO_PLUGIN), static_cast<PluginInterface *>(hooks));
  PluginDesc *desc = libs.plugins()->findPluginDescByName("TexRemap");
  ASSERT_NE(desc, nullptr);
  EXPECT_TRUE(desc->supportsInterface(EXT_TEXTURE));
  EXPECT_TRUE(desc->supportsInterface(EXT_LUMO_PLUGIN));
  // The descriptor does not announce the float interface, although the plug-in hands it out on
  // request, as SetUp relies on.
  EXPECT_FALSE(desc->supportsInterface(EXT_TEXTURE_FLOAT));
  EXPECT_EQ(hooks->getParameterList()->getOutputParam("out_value"), static_cast<PluginInterface *>(flt));
  EXPECT_EQ(hooks->getParameterList()->getOutputParam("out_color"), static_cast<PluginInterface *>(tex));
}

TEST_F(TexRemapTest, DefaultsAreEmptyCurves) {
  InputTexture colour(AColor(0.3f, 0.6f, 0.9f, 0.4f));
  set(new DefFloatParam("output_min", 0.25f));
  frame();
  // A curve without keys counts as 0, which the output range maps to output_min.
  EXPECT_EQ(flt->getTexFloat(rc), 0.25f);
  set(new DefFloatParam("output_min", 0.0f));
  set(new DefPluginParam("input_color", &colour));
  struct Row {
    int type;
    AColor result;
  };
  // Type 1 passes on the input's alpha of 0.4, while the others give an opaque black, also for the
  // undefined types 3 and -1.
  for (const Row &r : {Row{0, AColor(0.0f, 0.0f, 0.0f, 1.0f)}, Row{1, AColor(0.0f, 0.0f, 0.0f, 0.4f)},
                       Row{3, AColor(0.0f, 0.0f, 0.0f, 1.0f)}, Row{-1, AColor(0.0f, 0.0f, 0.0f, 1.0f)}}) {
    set(new DefIntParam("type", r.type));
    frame();
    EXPECT_EQ(tex->getTexColor(rc), r.result) << r.type;
  }
  AColor lo, hi;
  // Still in the state of the last row, type -1: both bounds close on the one colour it can give.
  tex->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(hi, AColor(0.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(TexRemapTest, FloatCurveInterpolations) {
  set(new DefPluginParam("input_value", &value));
  struct Row {
    std::vector<Key> keys;
    float outMin, outMax, input, result;
  };
  // Type 0 holds the lower key up to and including the next position, so 1.0 still gives 0 and
  // 1.01 gives 1. Types 2 and 3 follow a cosine, (1 - cos(pi / 4)) / 2 = 0.1464466, and type 7
  // acts as linear. After sorting, 0.65 lies halfway between the values 3 and 5. That 4 is above
  // output_max shows that the range scales and does not clamp.
  const std::vector<Row> rows = {
      {{{0, 0, 1}, {1, 1, 1}}, 0, 1, 0.25f, 0.25f},
      {{{0, 0, 0}, {1, 1, 1}}, 0, 1, 0.25f, 0.0f},
      {{{0, 0, 0}, {1, 1, 1}}, 0, 1, 1.0f, 0.0f},
      {{{0, 0, 0}, {1, 1, 1}}, 0, 1, 1.01f, 1.0f},
      {{{0, 0, 2}, {1, 1, 1}}, 0, 1, 0.25f, 0.1464466f},
      {{{0, 0, 3}, {1, 1, 1}}, 0, 1, 0.25f, 0.1464466f},
      {{{0, 0, 7}, {1, 1, 1}}, 0, 1, 0.25f, 0.25f},
      {{{0, 0, 1}, {1, 1, 1}}, 1, 0, 0.25f, 0.75f},
      {{{1, 1, 1}, {0, 0, 1}}, 0, 1, 0.25f, 0.25f},
      {{{0.5f, 3, 1}, {0.2f, 2, 1}, {0.8f, 5, 1}}, 0, 1, 0.65f, 4.0f},
      {{{0.5f, 3, 1}, {0.2f, 2, 1}}, 0, 1, -4.0f, 2.0f},
      {{{0.5f, 3, 1}, {0.2f, 2, 1}}, 0, 1, 9.0f, 3.0f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.keys.size() << " keys, type " << r.keys[0].type << " at " << r.input);
    curve("float", r.keys);
    set(new DefFloatParam("output_min", r.outMin));
    set(new DefFloatParam("output_max", r.outMax));
    frame();
    EXPECT_NEAR(floatAt(r.input), r.result, 1e-6f);
  }
  // An empty input range is widened by 1e-6 rather than dividing by zero.
  set(new DefFloatParam("input_max", 0.0f));
  curve("float", {{0, 0, 1}, {1, 1, 1}});
  frame();
  EXPECT_TRUE(std::isfinite(floatAt(0.5f)));
}

TEST_F(TexRemapTest, TexturedKeysFollowTheirTexture) {
  InputFloatTexture high(0.8f);
  set(new DefPluginParam("input_value", &value));
  MixedFloatList *values = curve("float", {{0, 0, 1}, {1, 1, 1}});
  // Attached after set() but before frame(), which is when the keys are taken up.
  values->objects[1] = &high;
  frame();
  EXPECT_NEAR(floatAt(0.5f), 0.4f, 1e-6f);
  // Changed without a new frame: the key is evaluated at each lookup, so the result follows at
  // once, 0.5 x 0.2 = 0.1.
  high.value = 0.2f;
  EXPECT_NEAR(floatAt(0.5f), 0.1f, 1e-6f);
  // The constant key below the lookup is not evaluated.
  const int calls = high.calls;
  // At -1 the input is below the first key, whose constant is the answer, so the texture on the
  // second key must not be called.
  floatAt(-1.0f);
  EXPECT_EQ(high.calls, calls);
  // A plain value in the next frame drops the texture.
  curve("float", {{0, 0, 1}, {1, 1, 1}});
  frame();
  EXPECT_NEAR(floatAt(0.5f), 0.5f, 1e-6f);
}

TEST_F(TexRemapTest, IdentityHsvCurvesReturnTheColour) {
  InputTexture colour;
  set(new DefPluginParam("input_color", &colour));
  set(new DefIntParam("type", 2));
  // Keys from 0 to 1 cover the full hue as well, because the hue is scaled to one turn = 1 here
  // and is not in degrees.
  for (const char *c : {"hue", "saturation", "value"}) curve(c, {{0, 0, 1}, {1, 1, 1}});
  frame();
  std::mt19937 random(1119);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 10000; i++) {
    colour.color = AColor(unit(random), unit(random), unit(random), 0.5f);
    rc.nextStamp();
    const AColor c = tex->getTexColor(rc);
    ASSERT_NEAR(c.color.r, colour.color.color.r, 1e-5f);
    ASSERT_NEAR(c.color.g, colour.color.color.g, 1e-5f);
    ASSERT_NEAR(c.color.b, colour.color.color.b, 1e-5f);
    ASSERT_EQ(c.alpha, 0.5f);
  }
  // Black reaches the hue curve as -1/360; a hue of exactly 1 is red.
  EXPECT_NEAR(LumoTextures::remapRgbToHsv(AColor(0.0f, 0.0f, 0.0f, 1.0f)).color.r, -1.0f / 360.0f, 1e-9f);
  // A grey gets hue 0, unlike black, so the two enter the hue curve at different places.
  EXPECT_EQ(LumoTextures::remapRgbToHsv(AColor(0.5f, 0.5f, 0.5f, 1.0f)).color.r, 0.0f);
  EXPECT_EQ(LumoTextures::remapHsvToRgb(AColor(1.0f, 1.0f, 1.0f, 1.0f)), AColor(1.0f, 0.0f, 0.0f, 1.0f));
  // Just below a full turn red stays at 1 and blue is about 6 x 0.0001 = 0.0006, which joins up
  // with the pure red at hue 1.
  const AColor nearlyRed = LumoTextures::remapHsvToRgb(AColor(0.9999f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(nearlyRed.color.r, 1.0f);
  EXPECT_LT(nearlyRed.color.b, 0.001f);
}

TEST_F(TexRemapTest, OutputsStayInsideTheirBounds) {
  InputTexture colour, keyColour(AColor(0.2f, 0.9f, 0.4f, 1.0f));
  InputFloatTexture keyValue(0.6f);
  // The declared range has to contain the values given to this texture below, -0.2 to 1.2, or the
  // remap's bounds would rest on a false promise.
  keyValue.lo = -0.5f;
  keyValue.hi = 1.5f;
  set(new DefPluginParam("input_color", &colour));
  set(new DefPluginParam("input_value", &value));
  set(new DefFloatParam("output_min", -0.3f));
  set(new DefFloatParam("output_max", 2.0f));
  // Each curve mixes types 2 and 1 and has a texture on its middle key, so the changing value
  // affects the stretches on both sides of it.
  for (const char *c : {"float", "red", "green", "blue", "hue", "saturation", "value"})
    curve(c, {{0.0f, 0.9f, 2}, {0.4f, 0.1f, 1}, {1.0f, 0.3f, 1}})->objects[1] = &keyValue;
  auto *colors = new DefPluginListParam("color_colors");
  colors->addPlugin(&keyColour);
  colors->addPlugin(&keyColour);
  set(colors);
  auto *positions = new DefFloatListParam("color_positions");
  positions->setCount(2);
  *positions->item(1) = 1.0f;
  set(positions);
  set(intList("color_types", {1, 1}));
  std::mt19937 random(1120);
  // Reaches past 0 and 1 on both sides, so inputs before the first key and after the last one are
  // covered too.
  std::uniform_real_distribution<float> unit(-0.2f, 1.2f);
  for (int type : {0, 1, 2}) {
    set(new DefIntParam("type", type));
    frame();
    for (int i = 0; i < 100; i++) {
      colour.color = AColor(unit(random), unit(random), unit(random), 1.0f);
      value.value = unit(random);
      // The key's texture changes from lookup to lookup within one frame, so the bounds have to
      // come from its declared range and not from one sample.
      keyValue.value = unit(random);
      rc.nextStamp();
      SCOPED_TRACE(type);
      expectInsideOwnBounds(tex, rc);
      // The float output does not depend on the colour type, but it is checked in the same pass
      // with the same inputs.
      expectInsideOwnBounds(flt, rc);
    }
  }
}

} // namespace
