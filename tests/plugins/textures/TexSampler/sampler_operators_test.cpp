// The operator types within the SamplerInfo library: their descriptors and
// interfaces, the bounds of every output against values drawn inside random
// input ranges, and an operator fed by TexSampler's output at a traced hit.
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/plugins/textures/TexSampler/operator_fixture.h"
#include "tests/support/mesh_render_fixture.h"

using namespace SamplerOps;

namespace {

// Checks the library in three ways: against a table of the types it should enumerate, by random
// trials of each operator's bounds, and at a real ray hit. In the trials a generator rewrites a
// set of input textures in place, the operator is linked to them by parameter name, and a frame
// begin follows before anything is evaluated. One dispatching check then compares the value of the
// main colour and of each listed output with the bounds that same object reports. The last test
// chains two plug-ins, so both need their frame begun before the operator is read at the hit.
struct OperatorTypeRow {
  const char *name;
  uint64_t id;
  bool descTexture; // the descriptor declares EXT_TEXTURE
  bool instTexture; // the instance answers it
};
// The rows stand in the order of enumeration, since the test pairs them with the collected names
// by index. TexAColorOp differs in its two flags: the descriptor does not declare the texture
// interface, yet an instance answers it.
const OperatorTypeRow operatorTypes[] = {{"Float3ToAColor", 2005081818, true, true},
                                         {"TexAColorOp", 2005072206, false, true},
                                         {"TexFloatOp", 2005072205, false, false},
                                         {"TexVectorOp", 2005072202, false, false},
                                         {"TexSampler", 2005072201, false, false}};

struct CollectNames : EnumPluginDescCallback {
  int call(PluginDesc *d) override {
    names.push_back(d->getName());
    // A nonzero result lets the enumeration go on; 0 would end it after this descriptor.
    return 1;
  }
  std::vector<std::string> names;
};

using SamplerOperatorsTest = OperatorTest;

TEST_F(SamplerOperatorsTest, DescriptorsInEnumerationOrder) {
  CollectNames all;
  EXPECT_EQ(lib->enumPluginDescs(&all), 5);
  // Fatal, because the loop below indexes the five rows of operatorTypes by the number of names
  // collected.
  ASSERT_EQ(all.names.size(), 5u);
  for (size_t i = 0; i < all.names.size(); i++) {
    const OperatorTypeRow &r = operatorTypes[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(all.names[i], r.name);
    PluginDesc *desc = libs.plugins()->findPluginDescByName(r.name);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->getPluginID(), r.id);
    EXPECT_TRUE(desc->supportsInterface(EXT_LUMO_PLUGIN));
    EXPECT_EQ(bool(desc->supportsInterface(EXT_TEXTURE)), r.descTexture);
    LumoPluginInterface *hooks = create(r.name);
    ASSERT_NE(hooks, nullptr);
    EXPECT_EQ(LoadedTextures::texture(hooks) != nullptr, r.instTexture);
  }
}

// Inputs drawn afresh for each trial: a range, a value inside it and a
// gradient; unset now and then. Ends of ranges at 0 come often, for the
// divisors.
class RandomInputs {
public:
  // The caller passes a fixed seed, so a failing trial can be run again with the same standard
  // library.
  explicit RandomInputs(unsigned seed) : rng(seed) {}
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  bool chance(float p) { return uniform(0.0f, 1.0f) < p; }
  // Each end is 0 with a chance of 0.15, else drawn from -2 to 2. The ends are put in order before
  // v is drawn, because uniform needs lo <= hi: ends of 1.5 and 0 become the range [0, 1.5]. Both
  // ends may be 0, which leaves 0 as the only value.
  void range(float &lo, float &v, float &hi) {
    lo = chance(0.15f) ? 0.0f : uniform(-2.0f, 2.0f);
    hi = chance(0.15f) ? 0.0f : uniform(-2.0f, 2.0f);
    if (hi < lo) std::swap(lo, hi);
    v = uniform(lo, hi);
  }
  Vector vector() { return Vector(uniform(-1.0f, 1.0f), uniform(-1.0f, 1.0f), uniform(-1.0f, 1.0f)); }
  // The draw overloads overwrite the texture they are given, so a link to it made earlier stays
  // valid and sees the new numbers.
  void draw(InputFloatTexture &t) {
    range(t.lo, t.value, t.hi);
    t.gradient = vector();
  }
  void draw(InputTexture &t) {
    for (int i = 0; i < 3; i++) range(t.lo.color[i], t.color.color[i], t.hi.color[i]);
    range(t.lo.alpha, t.color.alpha, t.hi.alpha);
    t.gradient = vector();
  }
  void draw(InputVectorTexture &t) {
    for (int i = 0; i < 3; i++) range(t.lo[i], t.value[i], t.hi[i]);
    t.gradient = vector();
  }

private:
  std::mt19937 rng;
};

// Within [lo, hi] up to the rounding of the single-precision hulls; values
// no range can hold (infinity, NaN) are not checked.
void expectWithin(float v, float lo, float hi, const std::string &what) {
  if (!std::isfinite(v)) return;
  // The slack is absolute up to a magnitude of 1 and relative above it: 1e-5 for v = 0.3, but 4e-5
  // for v = 4.
  const float slack = 1e-5f * std::max(1.0f, std::fabs(v));
  EXPECT_GE(v, lo - slack) << what;
  EXPECT_LE(v, hi + slack) << what;
}
// The interface id picks the branch, and that is what makes each static_cast valid. Every
// component is checked by itself, so the message names the channel or axis that left its range.
void expectWithin(PluginInterface *o, const LumoContext &rc, const std::string &what) {
  switch (o->getInterfaceID()) {
  case EXT_TEXTURE: {
    auto *t = static_cast<TextureInterface *>(o);
    const AColor v = t->getTexColor(rc);
    AColor lo, hi;
    t->getTexColorBounds(lo, hi);
    for (int i = 0; i < 3; i++) expectWithin(v.color[i], lo.color[i], hi.color[i], what + " channel " + "rgb"[i]);
    expectWithin(v.alpha, lo.alpha, hi.alpha, what + " alpha");
    break;
  }
  case EXT_TEXTURE_FLOAT: {
    auto *t = static_cast<TextureFloatInterface *>(o);
    float lo, hi;
    t->getTexFloatBounds(lo, hi);
    expectWithin(t->getTexFloat(rc), lo, hi, what);
    break;
  }
  case EXT_TEXTURE_VECTOR: {
    auto *t = static_cast<TextureVectorInterface *>(o);
    const Vector v = t->getTexVector(rc);
    Vector lo, hi;
    t->getTexVectorBounds(lo, hi);
    for (int i = 0; i < 3; i++) expectWithin(v[i], lo[i], hi[i], what + " " + "xyz"[i]);
    break;
  }
  default: ADD_FAILURE() << what << " answers no bounded interface";
  }
}

struct RandomInputRow {
  const char *type;
  std::vector<const char *> colors, floats, vectors;
  const char *switchName; // mode or invert, tried over its values
  // Values 0 to switchValues - 1 are tried. The loop over them also runs the checks, so a type
  // without a switch needs a count of 1 and a null name.
  int switchValues;
};

TEST_F(SamplerOperatorsTest, EveryOutputStaysWithinItsBounds) {
  const std::vector<RandomInputRow> rows = {
      {"TexAColorOp", {"color_a", "color_b"}, {"mult_a", "mult_b", "result_alpha"}, {}, "mode", 10},
      {"Float3ToAColor", {}, {"float1", "float2", "float3", "alpha"}, {}, "invert", 2},
      {"TexFloatOp", {}, {"float_a", "float_b"}, {}, nullptr, 1},
      {"TexVectorOp", {}, {"mult_a", "mult_b"}, {"vector_a", "vector_b"}, nullptr, 1}};
  RandomInputs random(20211u);
  for (const RandomInputRow &row : rows) {
    LumoPluginInterface *op = create(row.type);
    ASSERT_NE(op, nullptr);
    // Sized once, before any link is made: the operator is given pointers to the elements, and a
    // later resize could move them.
    std::vector<InputTexture> colors(row.colors.size());
    std::vector<InputFloatTexture> floats(row.floats.size());
    std::vector<InputVectorTexture> vectors(row.vectors.size());
    const LumoParameterListDesc *table = op->getParameterList()->getDesc();
    TextureInterface *main = LoadedTextures::texture(op);
    for (int trial = 0; trial < 60; trial++) {
      // About one input in five is linked to null, so the bounds are also tested with the
      // operator's substitutes for unset inputs. Each trial links afresh, replacing the choice of
      // the trial before.
      auto attach = [&](const char *name, PluginBase *input) { link(op, name, random.chance(0.2f) ? nullptr : input); };
      for (size_t i = 0; i < colors.size(); i++) random.draw(colors[i]), attach(row.colors[i], &colors[i]);
      for (size_t i = 0; i < floats.size(); i++) random.draw(floats[i]), attach(row.floats[i], &floats[i]);
      for (size_t i = 0; i < vectors.size(); i++) random.draw(vectors[i]), attach(row.vectors[i], &vectors[i]);
      for (int s = 0; s < row.switchValues; s++) {
        if (row.switchName) setInt(op, row.switchName, s);
        op->frameBegin(&renderer);
        const std::string at = std::string(row.type) + " trial " + std::to_string(trial) + " switch " +
                               std::to_string(s) + ": ";
        if (main) expectWithin(main, rc, at + "main colour");
        // The parameter table lists inputs as well as outputs, hence the filter.
        for (int i = 0; i < table->getNumParams(); i++)
          if (table->isOutputParam(i))
            expectWithin(op->getParameterList()->getOutputParam(table->getParamName(i)), rc,
                         at + table->getParamName(i));
        // Stops at the first trial that fails, as one wrong bound would otherwise be reported
        // again in many later trials.
        if (HasFailure()) return;
      }
    }
  }
}

// TexSampler's facing_ratio through the core's output link, at a hit of a
// ray traced to a mesh: |N . D| of the hit.
TEST_F(SamplerOperatorsTest, OperatorOfATexSamplerOutputAtATracedHit) {
  LumoPluginInterface *sampler = create("TexSampler");
  LumoPluginInterface *op = create("TexFloatOp");
  ASSERT_NE(sampler, nullptr);
  ASSERT_NE(op, nullptr);
  // float_b stays unset. It counts as 0 in the sum and as 1 in the ratio, so both outputs should
  // hand facing_ratio through unchanged.
  link(op, "float_a", sampler->getPlugin(), "facing_ratio");
  sampler->frameBegin(&renderer);
  op->frameBegin(&renderer);

  meshrender::MeshScene s;
  s.addNode(s.addMesh({Vector(-1.0f, -1.0f, 5.0f), Vector(1.0f, -1.0f, 5.0f), Vector(1.0f, 1.0f, 5.0f),
                       Vector(-1.0f, 1.0f, 5.0f)},
                      {0, 1, 2, 0, 2, 3}));
  ASSERT_EQ(s.begin(), 1);
  // The direction is slanted on purpose. Its length before normalising is sqrt(1.0125), so dir.z
  // is about 0.9938, and it meets the square at (0.5, 0.25, 5).
  const Vector origin(0.0f, 0.0f, 0.0f), dir = normalize(Vector(0.1f, 0.05f, 1.0f));
  const meshrender::Trace t = s.trace(origin, dir);
  ASSERT_TRUE(t.hit);
  LumoContext hit;
  hit.renderer = &s.renderer;
  hit.setRay(0, 0, origin, dir, 0, 0.0, 0.0, 1e18, nullptr, 1.0f);
  hit.skipTag = 0;
  ASSERT_TRUE(hit.finishHit(1, &t.record, 0));
  // The plane's normal is the z axis, whichever way it faces.
  const float facing = std::fabs(dir.z);
  EXPECT_NEAR(out<TextureFloatInterface>(op, "sum")->getTexFloat(hit), facing, 1e-6f);
  EXPECT_NEAR(out<TextureFloatInterface>(op, "ratio")->getTexFloat(hit), facing, 1e-6f);
  // Makes sure the expected value is clearly below 1, so an output stuck at 1 could not pass.
  EXPECT_LT(facing, 0.995f);
  s.end();
}

} // namespace
