// Parameter tables written with Params<T>: the description they give the
// core, the members a new instance gets bound and set to the defaults, base
// parts that do not start the object, member structs, parameters kept for
// other times, outputs, and the report a check reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumo/lumo_context.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/params/def_params.h"

using namespace LUtils;

namespace param_table_unit {

// A value that is its time times ten, as an animated parameter would be.
class Ramp : public LumoPluginParameter {
public:
  explicit Ramp(const char *n) : name(n) {}
  const char *getName() override { return name; }
  // Truncates after scaling: time 0.5 gives 5 and 0.8 gives 8, so a test can tell from the value
  // which time was asked for.
  int getInt(int, double t) override { return int(t * 10.0); }
  LumoParameterType getType(int, double) override { return paramtype_int; }

private:
  const char *name;
};

// A part with state of its own placed before the plug-in part, so that the
// plug-in's base parts do not start at the object's address.
struct Ballast {
  virtual ~Ballast() = default;
  // Known values that lie in front of the plug-in part; a binding that took the wrong base address
  // could overwrite them.
  double weight[3] = {1.0, 2.0, 3.0};
};

// Has no initialisers, so the values a test finds here must have come from the parameter table.
struct Gain {
  float gain;
  int steps;
};

struct Half : TextureFloatInterface {
  PluginBase *getPlugin() override { return nullptr; }
  float getTexFloat(const LumoContext &) override { return 0.5f; }
  void getTexFloatBounds(float &lo, float &hi) override { lo = hi = 0.5f; }
};

class Shaded : public LumoPlugin {
public:
  explicit Shaded(LumoPluginDesc *desc) : LumoPlugin(desc) {}
  // Static and typed on Shaded, so a derived type can call it with its own table to take over
  // these entries. The bool parameter "on" is bound to an int member.
  static void params(LumoSDK::Params<Shaded> p) {
    p.add("level", &Shaded::level, 3, "Level", "displayName=(Level)");
    p.add("tint", &Shaded::tint, Color(0.25f, 0.5f, 0.75f));
    p.add("on", &Shaded::on, true);
  }
  PluginBase *getPlugin() override { return this; }
  int level, on;
  Color tint;
};

// The base order matters: Ballast comes first, so neither the Shaded part nor the TextureInterface
// part shares the object's address. Bindings made through a base type must therefore be shifted to
// the right place within Probe.
class Probe : public Ballast, public Shaded, public TextureInterface {
public:
  explicit Probe(LumoPluginDesc *desc) : Shaded(desc) {}
  static void params(LumoSDK::Params<Probe> p) {
    // The base's entries come first and take indices 0 to 2; the tests below rely on this order.
    Shaded::params(p);
    // Entries added through g name members of Gain, but join the same table as the rest, at
    // indices 3 and 4, with their place counted from part.
    LumoSDK::Params<Gain> g = p.in(&Probe::part);
    g.add("gain", &Gain::gain, 0.5f);
    g.add("steps", &Gain::steps, 4);
    p.add("frame", &Probe::frame, 2);
    // Both are lists with count 0 in the description. emptyList also supplies a default, a list
    // without elements, while listOf supplies none and leaves the member null.
    p.add("samples", &Probe::samples, LumoSDK::emptyList(paramtype_float), "Samples");
    p.add("points", &Probe::points, LumoSDK::listOf(paramtype_vector));
    p.add("file", &Probe::file, "none.png");
    // Described as a colour texture although the member is a float texture, so a value set for it
    // has to be converted on the way.
    p.add("ior_tex", &Probe::iorTex, LumoSDK::fromColorTexture);
    // This output is the instance itself, seen as a TextureInterface, so no member is named; the
    // next one hands out the interface of a member.
    p.output<TextureInterface>("self", "This texture");
    p.output("half", &Probe::half);
  }
  PluginBase *getPlugin() override { return static_cast<Shaded *>(this); }
  AColor getTexColor(const LumoContext &) override { return AColor(1.0f, 0.0f, 0.0f, 1.0f); }
  void getTexColorBounds(AColor &lo, AColor &hi) override { lo = hi = AColor(1.0f, 0.0f, 0.0f, 1.0f); }
  Vector getTexColorBumpGradient(const LumoContext &) override { return Vector(0.0f, 0.0f, 0.0f); }

  Gain part;
  LumoSDK::Animated<int> frame;
  LumoSDK::Param samples, points;
  char *file;
  TextureFloatInterface *iorTex;
  Half half;
};

struct ProbeDesc : LumoSDK::TypeDesc<Probe> {
  ProbeDesc() : TypeDesc("ParamTableProbe", 0x77F00051, {EXT_LUMO_PLUGIN}) {}
};

TEST(ParamTable, DescribesEveryEntryInOrder) {
  LumoSDK::TableOf<Probe> t;
  struct Row {
    const char *name;
    int type, count;
    const char *help, *hints;
    bool hasDefault;
  };
  // A count of -1 stands for a single value and 0 for a list of any length. The last column tells
  // whether a default object exists, which is true for "samples" even though its list is empty.
  const Row rows[] = {
      {"level", paramtype_int, -1, "Level", "displayName=(Level)", true},
      {"tint", paramtype_color, -1, nullptr, nullptr, true},
      {"on", paramtype_bool, -1, nullptr, nullptr, true},
      {"gain", paramtype_float, -1, nullptr, nullptr, true},
      {"steps", paramtype_int, -1, nullptr, nullptr, true},
      {"frame", paramtype_int, -1, nullptr, nullptr, true},
      {"samples", paramtype_float, 0, "Samples", nullptr, true},
      {"points", paramtype_vector, 0, nullptr, nullptr, false},
      {"file", paramtype_string, -1, nullptr, nullptr, true},
      {"ior_tex", paramtype_texture, -1, nullptr, nullptr, false},
      {"self", paramtype_output_texture, -1, "This texture", nullptr, false},
      {"half", paramtype_output_texture_float, -1, nullptr, nullptr, false},
  };
  // Both counts must match before the loop, which uses one index for the rows, the description and
  // the bindings alike.
  ASSERT_EQ(t.getNumParams(), int(std::size(rows)));
  ASSERT_EQ(t.getNumEntries(), int(std::size(rows)));
  for (int i = 0; i < t.getNumParams(); i++) {
    const Row &r = rows[i];
    SCOPED_TRACE(r.name);
    EXPECT_STREQ(t.getParamName(i), r.name);
    EXPECT_STREQ(t.getEntryName(i), r.name);
    EXPECT_EQ(t.getParamType(i), r.type);
    EXPECT_EQ(t.getParamCount(i), r.count);
    EXPECT_STREQ(t.getParamHelp(i), r.help);
    EXPECT_STREQ(t.getParamHints(i), r.hints);
    EXPECT_EQ(t.getParamDefault(i) != nullptr, r.hasDefault);
    EXPECT_TRUE(LumoSDK::ParamTable::accepts(LumoSDK::ParamKind(t.getEntryKind(i)), r.type));
  }
  EXPECT_EQ(t.getParamDefault(t.findParam("samples"))->getCount(0.0), 0);
}

TEST(ParamTable, NewInstancesStartAtTheDefaultsAndFollowTheirValues) {
  ProbeDesc desc;
  Plugin *plugin = desc.newPlugin(nullptr);
  ASSERT_NE(plugin, nullptr);
  // The cast moves the pointer back from the plug-in part to the start of Probe, past Ballast.
  auto *p = static_cast<Probe *>(plugin);
  // Base parts and member structs bound in place, though none starts the object.
  ASSERT_NE(static_cast<void *>(static_cast<Shaded *>(p)), static_cast<void *>(p));
  // Read before any parameter is set, so these values can only come from the defaults applied to a
  // new instance. A texture without a default starts as null, and the weights in front stay
  // untouched.
  EXPECT_EQ(p->level, 3);
  EXPECT_EQ(p->on, 1);
  EXPECT_EQ(p->tint, Color(0.25f, 0.5f, 0.75f));
  EXPECT_FLOAT_EQ(p->part.gain, 0.5f);
  EXPECT_EQ(p->part.steps, 4);
  EXPECT_EQ(p->frame.value, 2);
  EXPECT_STREQ(p->file, "none.png");
  EXPECT_EQ(p->iorTex, nullptr);
  EXPECT_EQ(p->weight[2], 3.0);
  ASSERT_NE(p->samples.get(), nullptr);
  EXPECT_EQ(p->samples.get()->getCount(0.0), 0);
  EXPECT_EQ(p->points.get(), nullptr);

  // The instance refers to these objects after setParameter, so they are locals that live until
  // after deletePlugin at the end of the test.
  DefIntParam level("level", 7);
  DefRealParam gain("gain", 2.0);
  DefColorParam ior("ior_tex", Color(0.2f, 0.4f, 0.6f));
  Ramp frame("frame");
  for (LumoPluginParameter *v : std::vector<LumoPluginParameter *>{&level, &gain, &ior, &frame})
    ASSERT_EQ(p->setParameter(v), 1);
  // Brings the members to the values for time 0.5; the ramp then gives int(0.5 * 10) = 5,
  // replacing the default 2.
  p->getParameterList()->cacheParams(0.5);
  EXPECT_EQ(p->level, 7);
  EXPECT_FLOAT_EQ(p->part.gain, 2.0f);
  EXPECT_EQ(p->frame.value, 5);
  // The kept parameter answers for any other time.
  EXPECT_EQ(p->frame.param.get()->getInt(0, 0.8), 8);
  ASSERT_NE(p->iorTex, nullptr);
  // The colour (0.2, 0.4, 0.6) is read as the single float 0.4, which equals the mean of its
  // channels.
  EXPECT_NEAR(p->iorTex->getTexFloat(LumoContext()), 0.4f, 1e-6f);
  // Outputs: the instance's own texture part, which starts neither the
  // object nor its plug-in part, and an interface member.
  EXPECT_EQ(p->getParameterList()->getOutputParam("self"), static_cast<TextureInterface *>(p));
  EXPECT_EQ(p->getParameterList()->getOutputParam("half"), static_cast<TextureFloatInterface *>(&p->half));
  desc.deletePlugin(plugin);
}

TEST(ParamTable, TheDescriptorReportsWhereEachMemberIs) {
  ProbeDesc desc;
  auto *report = static_cast<LumoSDK::ParamTableInterface *>(desc.newInterface(LumoSDK::EXT_PARAM_TABLE));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->getInterfaceID(), LumoSDK::EXT_PARAM_TABLE);
  EXPECT_EQ(report->getInstanceSize(), sizeof(Probe));
  Plugin *plugin = desc.newPlugin(nullptr);
  auto *p = static_cast<Probe *>(plugin);
  // Offsets are expected from the start of the whole Probe, although the report is handed the
  // Plugin pointer, which lies further in.
  const char *base = reinterpret_cast<const char *>(p);
  auto offset = [base](const void *member) { return static_cast<const char *>(member) - base; };
  EXPECT_EQ(report->getEntryOffset(0, plugin), offset(&p->level));
  EXPECT_EQ(report->getEntryOffset(4, plugin), offset(&p->part.steps));
  EXPECT_EQ(report->getEntryOffset(5, plugin), offset(&p->frame.value));
  EXPECT_EQ(report->getEntryOffset(9, plugin), offset(&p->iorTex));
  EXPECT_EQ(report->getEntryOffset(11, plugin), offset(&p->half));
  // Index 12 is one past the last entry: the offset is then -1 and the name null, so a caller can
  // detect the end without a fault.
  EXPECT_EQ(report->getEntryOffset(12, plugin), -1);
  EXPECT_EQ(report->getEntryName(12), nullptr);
  EXPECT_STREQ(report->getEntryName(10), "self");
  desc.deletePlugin(plugin);
}

} // namespace param_table_unit
