// Values checked where they enter an instance's members: numbers against
// their parameter's range (clamped or refused), every float for being finite,
// one warning per value naming the type, the instance and the parameter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lumo/sdk.h"
#include "lumo/warning_target.h"
#include "tests/support/recording_progress.h"
#include "utils/params/def_params.h"

using namespace LUtils;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Covers the ways a value can be judged: a clamped int, a refused float, a double without a range,
// three types made of floats, and a float without a default.
class RangedParams : public LumoParameterListDesc {
public:
  RangedParams() {
    setParamRange(addParamInt("level", 3), 0, 9, RangeRule::Clamp);
    setParamRange(addParamFloat("gain", 0.5f), 0.0, 1.0, RangeRule::Refuse);
    addParamDouble("time_scale", 0.125);
    addParamColor("color", Color(0.1f, 0.2f, 0.3f));
    addParamVector("dir", Vector(0.0f, 1.0f, 0.0f));
    addParamTransform("tm", Transform(1));
    // Declared by type alone, so there is no default to fall back on when a value is refused.
    setParamRange(addParam("bare", paramtype_float), -1.0, 1.0, RangeRule::Refuse);
  }
};

// Binds each parameter to a member, which frameBegin then fills. Most members start at something
// other than the parameter's default, so a default that was written can be told from a member left
// alone: gain starts at -1 and must end at 0.5.
class RangedProbe : public LumoPlugin {
public:
  explicit RangedProbe(LumoPluginDesc *desc) : LumoPlugin(desc) {
    LumoParameterList *l = getParameterList();
    l->setParamCache("level", &level);
    l->setParamCache("gain", &gain);
    l->setParamCache("time_scale", &timeScale);
    l->setParamCache("color", &color);
    l->setParamCache("dir", &dir);
    l->setParamCache("tm", &tm);
    l->setParamCache("bare", &bare);
  }
  PluginBase *getPlugin() override { return this; }
  int level = -1;
  // bare starts inside its range at 0.25, the value that must survive when 3 is refused.
  float gain = -1.0f, bare = 0.25f;
  double timeScale = -1.0;
  Color color{0.0f};
  Vector dir{0.0f, 0.0f, 0.0f};
  Transform tm{0};
};

// Stands before rangedDesc because objects of one file are constructed in order, so the list is
// filled when the descriptor's constructor passes its address on.
RangedParams rangedParams;
struct RangedDesc : LumoPluginDesc {
  RangedDesc() : LumoPluginDesc(&rangedParams) {}
  uint64_t getPluginID() override { return 0x77F10002; }
  Plugin *newPlugin(PluginHost *) override { return new RangedProbe(this); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN; }
  const char *getName() override { return "RangedProbe"; }
} rangedDesc;

// Owns one instance, made and deleted through the descriptor. Tests take a new one where members
// and the memory of warnings given must start afresh.
struct Probe {
  Probe() : probe(static_cast<RangedProbe *>(rangedDesc.newPlugin(nullptr))) { probe->setInstanceId(7); }
  ~Probe() { rangedDesc.deletePlugin(probe); }
  // Caches the members with value set; the warnings this gave.
  std::vector<std::string> cache(LumoPluginParameter *value) {
    // Null keeps the parameters set earlier and only runs another frame. The instance goes on
    // reading the object it was given, so that object must still be alive then.
    if (value) {
      EXPECT_EQ(probe->setParameter(value), 1);
    }
    // New for each call, so the result holds this frame's warnings alone. The target must exist
    // before frameBegin, and being declared after progress it is destroyed first.
    RecordingProgress progress;
    WarningTarget target(&progress);
    probe->frameBegin(nullptr);
    return progress.at(MSG_WARNING);
  }
  RangedProbe *probe;
};

// The start of a warning, with the id Probe sets. A case's text follows it directly, giving
// "RangedProbe (instance 7), parameter level: 12 is above...".
const char *const kWho = "RangedProbe (instance 7), parameter ";

} // namespace

TEST(ValueRanges, NumbersAreClampedOrRefusedAsTheirRangeSays) {
  // An empty warning means the value is kept. Otherwise the text begins with the parameter's name,
  // which checkValue leaves out of its own.
  struct Case {
    const char *name;
    std::shared_ptr<LumoPluginParameter> value;
    double member; // level, gain, time_scale or bare, as the case names
    std::string warning;
  };
  const auto i = [](const char *n, int v) { return std::make_shared<DefIntParam>(n, v); };
  const auto f = [](const char *n, float v) { return std::make_shared<DefFloatParam>(n, v); };
  const auto d = [](const char *n, double v) { return std::make_shared<DefRealParam>(n, v); };
  // Both ends belong to a range: 9 for level and -1 for bare pass silently. 1e300 is too large for
  // a float, so it also shows that a double is judged as a double.
  const std::vector<Case> cases = {
      {"level", i("level", 5), 5, ""},
      {"level", i("level", 9), 9, ""},
      {"level", i("level", 12), 9, "level: 12 is above its largest value, 9; 9 is used"},
      {"level", i("level", -3), 0, "level: -3 is below its smallest value, 0; 0 is used"},
      {"level", i("level", INT32_MIN), 0, "level: -2147483648 is below its smallest value, 0; 0 is used"},
      {"gain", f("gain", 0.75f), 0.75, ""},
      {"gain", f("gain", 2.0f), 0.5, "gain: 2 is outside its range, 0 to 1; the default, 0.5, is used"},
      {"gain", f("gain", kNaN), 0.5, "gain: nan is not a finite number; the default, 0.5, is used"},
      {"gain", f("gain", -kInf), 0.5, "gain: -inf is not a finite number; the default, 0.5, is used"},
      {"time_scale", d("time_scale", 1e300), 1e300, ""},
      {"time_scale", d("time_scale", double(kInf)), 0.125,
       "time_scale: inf is not a finite number; the default, 0.125, is used"},
      // Without a default a refused value leaves the member as it was.
      {"bare", f("bare", 3.0f), 0.25, "bare: 3 is outside its range, -1 to 1; the value is not used"},
      {"bare", f("bare", -1.0f), -1.0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name + (": " + c.warning));
    Probe p;
    // What caching will do, asked before it: the warning's own text.
    ASSERT_EQ(p.probe->setParameter(c.value.get()), 1);
    char text[256];
    // The last argument is false, so asking here does not use up the warning expected from cache
    // below.
    const ValueFinding finding =
        p.probe->getParameterList()->checkValue(rangedParams.findParam(c.name), 0.0, text, sizeof text, false);
    // The expected finding is read from the wording: "9 is used" means clamped, "the default, 0.5,
    // is used" means refused, and "the value is not used" does not contain " is used", so it means
    // refused too.
    EXPECT_EQ(finding, c.warning.empty()                               ? valueKept
                       : c.warning.find(" is used") != std::string::npos &&
                               c.warning.find("the default") == std::string::npos
                           ? valueClamped
                           : valueRefused);
    EXPECT_EQ(c.warning.empty() ? "" : c.name + std::string(": ") + text, c.warning);
    const std::vector<std::string> warnings = p.cache(nullptr);
    const std::string name = c.name;
    // The int and float members widen to double exactly, and the expected fractions are exact in
    // binary, so plain equality holds.
    const double member = name == "level"  ? p.probe->level
                          : name == "gain" ? p.probe->gain
                          : name == "bare" ? p.probe->bare
                                           : p.probe->timeScale;
    EXPECT_EQ(member, c.member);
    EXPECT_EQ(warnings, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{kWho + c.warning});
  }
}

TEST(ValueRanges, ValuesOfFloatsWithANonFiniteComponentTakeTheDefault) {
  Probe color, dir, tm;
  DefColorParam badColor("color", Color(0.5f, kNaN, 0.5f));
  DefVectorParam badDir("dir", Vector(kInf, 0.0f, 0.0f));
  Transform t(1);
  // Components count from 0 across the whole transform: nine floats of m, then offs, which puts
  // offs.z at 9 + 2 = 11.
  t.offs.z = -kInf;
  DefTransformParam badTm("tm", t);
  EXPECT_EQ(color.cache(&badColor),
            std::vector<std::string>{std::string(kWho) +
                                     "color: component 1 is nan, not a finite number; the default is used"});
  EXPECT_FLOAT_EQ(color.probe->color.g, 0.2f);
  EXPECT_EQ(dir.cache(&badDir).size(), 1u);
  EXPECT_EQ(dir.probe->dir.x, 0.0f);
  // The given y was 0 and finite, so 1 shows that the whole default is taken, not just the bad
  // component replaced.
  EXPECT_EQ(dir.probe->dir.y, 1.0f);
  const std::vector<std::string> tmWarnings = tm.cache(&badTm);
  ASSERT_EQ(tmWarnings.size(), 1u);
  EXPECT_NE(tmWarnings[0].find("component 11 is -inf"), std::string::npos);
  EXPECT_EQ(tm.probe->tm.offs.z, 0.0f);
  EXPECT_EQ(tm.probe->tm.m[0].x, 1.0f);
}

// A value is warned of once, however many frames cache it; another value is
// warned of again, and a value back in range is taken silently.
TEST(ValueRanges, EachValueIsWarnedOfOnce) {
  Probe p;
  DefIntParam level("level", 40);
  EXPECT_EQ(p.cache(&level).size(), 1u);
  EXPECT_EQ(p.cache(nullptr).size(), 0u);
  EXPECT_EQ(p.probe->level, 9);
  // Changes the object the instance already holds; no new setParameter is needed for the next
  // frame to see it.
  level.setInt(-1, 0, 0.0);
  EXPECT_EQ(p.cache(nullptr).size(), 1u);
  EXPECT_EQ(p.probe->level, 0);
  level.setInt(4, 0, 0.0);
  EXPECT_EQ(p.cache(nullptr).size(), 0u);
  EXPECT_EQ(p.probe->level, 4);
}

// A finding its asker reports (a scene loader, with the file and line) is not
// warned of again as the value is cached; one it only asked about is. Floats
// of colours and texture constants are judged as caching judges them, and a
// default or an unbound parameter is not judged.
TEST(ValueRanges, AskingAheadGivesCachingsVerdictAndATellingIsNotRepeated) {
  for (const bool told : {false, true}) {
    Probe p;
    DefIntParam level("level", 40);
    ASSERT_EQ(p.probe->setParameter(&level), 1);
    LumoParameterList *list = p.probe->getParameterList();
    // A null buffer of size 0 asks for the verdict without the text.
    EXPECT_EQ(list->checkValue(rangedParams.findParam("level"), 0.0, nullptr, 0, told), valueClamped);
    EXPECT_EQ(p.cache(nullptr).size(), told ? 0u : 1u) << told;
    EXPECT_EQ(p.probe->level, 9);
  }
  Probe p;
  LumoParameterList *list = p.probe->getParameterList();
  // Starts non-empty to show that a kept value clears it. Its 8 bytes hold 7 characters and the
  // terminator, so "component 1 is..." is cut to "compone".
  char text[8] = "x";
  EXPECT_EQ(list->checkValue(rangedParams.findParam("gain"), 0.0, text, sizeof text, false), valueKept);
  EXPECT_STREQ(text, "");
  DefColorParam color("color", Color(0.5f, kNaN, 0.5f));
  ASSERT_EQ(p.probe->setParameter(&color), 1);
  EXPECT_EQ(list->checkValue(rangedParams.findParam("color"), 0.0, text, sizeof text, false), valueRefused);
  EXPECT_STREQ(text, "compone");
  EXPECT_EQ(list->checkValue(-1, 0.0, text, sizeof text, false), valueKept);
}

TEST(ValueRanges, RangesAreForNumbersOnlyAndOrdered) {
  // A list of its own, since the last call gives time_scale a range, which would change the shared
  // list other tests use.
  RangedParams d;
  ParamRange r{};
  ASSERT_TRUE(d.getParamRange(d.findParam("level"), r));
  EXPECT_EQ(r.min, 0.0);
  EXPECT_EQ(r.max, 9.0);
  EXPECT_EQ(r.rule, RangeRule::Clamp);
  EXPECT_FALSE(d.getParamRange(d.findParam("time_scale"), r));
  EXPECT_EQ(d.setParamRange(d.findParam("color"), 0.0, 1.0, RangeRule::Clamp), 0);
  EXPECT_EQ(d.setParamRange(d.findParam("time_scale"), 1.0, 0.0, RangeRule::Clamp), 0);
  // NaN compares false with everything, so checking for min > max alone would let this bound
  // through.
  EXPECT_EQ(d.setParamRange(d.findParam("time_scale"), 0.0, std::nan(""), RangeRule::Clamp), 0);
  EXPECT_EQ(d.setParamRange(-1, 0.0, 1.0, RangeRule::Clamp), 0);
  // Succeeds on the same parameter, so the refusals above came from the bounds.
  EXPECT_EQ(d.setParamRange(d.findParam("time_scale"), 0.0, 1.0, RangeRule::Refuse), 1);
}

// Without a target the warning reaches standard error.
TEST(ValueRanges, WithoutATargetWarningsGoToStandardError) {
  // The targets made in Probe::cache ended with their calls, so none is in place here. warn itself
  // adds the "warning: " prefix and the newline.
  testing::internal::CaptureStderr();
  warn("RangedProbe (instance 7), parameter level: 12 is above its largest value, 9; 9 is used");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "warning: RangedProbe (instance 7), parameter level: 12 is above its largest value, 9; 9 is used\n");
}
