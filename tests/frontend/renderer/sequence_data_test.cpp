// The front end's sequence and frame data: interface answers by id, the
// environment slots, starting values, the per-thread override stacks and
// exclusion tables; the material integration interfaces (environment
// override, exclusion through the intersection shader, the displacement and
// volume providers).
#include <gtest/gtest.h>

#include <cstddef>

#include "frontend/renderer/sequence_data.h"
#include "utils/params/texture_interfaces.h"

using namespace LUtils;
using TmkLumoCore::FrameData;
using TmkLumoCore::KelSequenceDataEnvironment;
using TmkLumoCore::SequenceData;

namespace {

// Hands the hooks a sequence with a thread count.
class CountRenderer : public LumoRenderer {
public:
  // Keeps a plain pointer to the test's sequence data, which must outlive it. There is no frame
  // data, so it suits only hooks that need the sequence alone.
  explicit CountRenderer(LumoSequenceData *sd) : sd_(sd) {}
  LumoSequenceData *getSequenceData() override { return sd_; }
  LumoFrameData *getFrameData() override { return nullptr; }
  LumoSequenceData *sd_;
};

// A context on render thread `thread`.
struct ThreadContext : LumoContext {
  // The smallest thread record that can be instantiated; the tests use nothing but its
  // threadIndex.
  struct Record : LumoThreadData {
    LumoContext *getContext() override { return nullptr; }
    int trace(LumoContext &) override { return 0; }
  } record;
  ThreadContext(int thread, int level, uint32_t stamp, int flags = 0) {
    record.threadIndex = thread;
    // Points into this same object. A copied context would still refer to the original's record,
    // so contexts are built in place or passed by reference.
    threadData = &record;
    rayLevel = level;
    shadeStamp = stamp;
    rayFlags = flags;
  }
};

// Stored and compared by address only in these tests; its answers are not asked for.
struct Exclusion : ObjectExclusionInterface {
  PluginBase *getPlugin() override { return nullptr; }
  bool isExcluded(const LumoContext &, int) override { return true; }
  void shadeExcluded(LumoContext &, int) override {}
  bool skipTrace(const LumoContext &) override { return true; }
};

struct Override : EnvironmentOverrideInterface {
  PluginBase *getPlugin() override { return nullptr; }
};

} // namespace

// The two ids with extra high bits equal known ids in their low 32 bits, so a lookup that cut ids
// to 32 bits would wrongly answer them. Two different ids lead to the same environment interface.
TEST(SequenceData, InterfacesAnswerByTheirFull64BitIds) {
  SequenceData sd(nullptr);
  const struct {
    uint64_t id;
    PluginInterface *want;
    const char *name;
  } cases[] = {
      {2005022401ull, static_cast<KelSequenceDataEnvironment *>(&sd), "EXT_KEL_SEQUENCE_ENV"},
      {200701291038ull, static_cast<KelSequenceDataEnvironment *>(&sd), "EXT_KEL_SEQUENCE_ENV"},
      {2005131001ull, static_cast<SequenceDataOutputChannels *>(&sd), "EXT_SDATA_OUTPUT_CHANNELS"},
      {2005052501ull, static_cast<SequenceDataOutputOptions *>(&sd), "EXT_SDATA_OUTPUT_OPTIONS"},
      {2007041201ull, static_cast<SequenceDataUnitsInfo *>(&sd), "EXT_SDATA_UNITSINFO"},
      {2007070100ull, static_cast<EnvironmentOverridableInterface *>(&sd), "EXT_ENVIRONMENT_OVERRIDABLE"},
      {200711081131ull, static_cast<ObjectExclusionHostInterface *>(&sd), "EXT_OBJECT_EXCLUSION_HOST"},
      {2007113001ull, static_cast<LumoRendererSceneAccess *>(&sd), nullptr},
      {2007113001ull | (1ull << 32), nullptr, nullptr},
      {2005052501ull + (7ull << 40), nullptr, nullptr},
      {EXT_LUMO_PLUGIN, nullptr, nullptr},
  };
  for (const auto &c : cases) {
    PluginInterface *got = sd.newInterface(c.id);
    // Each interface is a base of its own within the sequence data and may lie at its own address,
    // hence the casts in the table: the pointer must be that of the right base.
    EXPECT_EQ(got, c.want) << c.id;
    if (!got) continue;
    // Whichever interface was asked for, it leads back to the one sequence data object.
    EXPECT_EQ(got->getPlugin(), static_cast<LumoSequenceData *>(&sd)) << c.id;
    if (c.name) EXPECT_STREQ(got->getInterfaceName(), c.name) << c.id;
    else EXPECT_EQ(got->getInterfaceName(), nullptr) << c.id;
  }
  // Reached under either of its two ids, the interface reports this one as its own.
  EXPECT_EQ(static_cast<PluginInterface *>(static_cast<KelSequenceDataEnvironment *>(&sd))->getInterfaceID(),
            200701291038ull);
}

TEST(SequenceData, EnvironmentSlotsMultiplyAndGIWins) {
  SequenceData sd(nullptr);
  auto *env = static_cast<SequenceDataBgMap *>(sd.newInterface(EXT_SDATA_BGMAP));
  // The background gives (0.2, 0.4, 0.6) x 2 = (0.4, 0.8, 1.2), and the GI slot (1, 0, 0) x 0.5 =
  // (0.5, 0, 0).
  env->slots[SequenceDataBgMap::Background] = {Color(0.2f, 0.4f, 0.6f), nullptr, 2.0f};
  env->slots[SequenceDataBgMap::GI] = {Color(1.0f, 0.0f, 0.0f), nullptr, 0.5f};
  LumoContext rc;
  Color c = env->computeEnvironment(rc);
  EXPECT_FLOAT_EQ(c.r, 0.4f);
  EXPECT_FLOAT_EQ(c.g, 0.8f);
  EXPECT_FLOAT_EQ(c.b, 1.2f);
  // Sets the GI bit 0x10 and the reflection bit 0x2 together; the GI slot must answer, not the
  // reflection slot.
  rc.rayFlags = 0x12;
  c = env->computeEnvironment(rc);
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.0f);
}

TEST(SequenceData, StartingValues) {
  SequenceData sd(nullptr);
  // Two fields are changed first, so that the checks show reset() writing them and not merely
  // values left by the constructor.
  sd.threadCount = 9;
  sd.params.regions.xc = 3;
  sd.reset();
  EXPECT_EQ(sd.threadCount, 0);
  EXPECT_EQ(sd.params.regions.xc, 48);
  EXPECT_EQ(sd.params.moblur.geom_samples, 2);
  EXPECT_EQ(sd.params.moblur.low_samples, 2);
  EXPECT_FLOAT_EQ(sd.params.image_sampler.subdivision_threshold, 0.1f);
  EXPECT_FLOAT_EQ(sd.params.dmc_sampler.adaptive_threshold, 0.01f);
  EXPECT_FLOAT_EQ(sd.params.moblur.duration, 1.0f);
  EXPECT_FLOAT_EQ(sd.params.moblur.interval_center, 0.5f);
  EXPECT_EQ(sd.params.reserved_b, 0);
  EXPECT_EQ(sd.params.reserved_c, 16);
  EXPECT_EQ(sd.width, 640);
  EXPECT_EQ(sd.height, 480);
  EXPECT_EQ(sd.frameCount, 1);
  EXPECT_EQ(sd.frames[0], 0);
  EXPECT_EQ(sd.tiledFrameBufferMode, -1);
  EXPECT_FLOAT_EQ(sd.framesPerSecond, 30.0f);
  // The widened single-precision value, not 0.001 itself.
  EXPECT_EQ(sd.photometricScale, double(0.001f));
  // The single-precision value widens to about 0.0010000000475, so a double literal in its place
  // would change the scale.
  EXPECT_NE(sd.photometricScale, 0.001);
  EXPECT_EQ(sd.upDirection.z, 1.0f);

  // Frame data has its starting values straight from construction; no reset is called here.
  FrameData fd;
  // Compared exactly, so the expression repeats the order of the single-precision operations:
  // another order could round differently. The value is 45 degrees in radians, about 0.785.
  EXPECT_EQ(fd.fov, 3.1415927f * 45.0f / 180.0f);
  EXPECT_EQ(fd.farRange, 1e18f);
  EXPECT_EQ(fd.clipFar, 1e18f);
  EXPECT_EQ(fd.aperture, 0.2f);
  EXPECT_EQ(fd.frameEnd, 0.0);
  EXPECT_EQ(fd.background.r, 0.5f);
  EXPECT_EQ(fd.globalLightLevel.g, 1.0f);
  EXPECT_EQ(fd.auto_fit, 1);
  EXPECT_EQ(fd.fieldMask, 3);
  EXPECT_EQ(fd.camToWorld.m.f[0].x, 1.0f);
  EXPECT_EQ(fd.worldToCam.m.f[2].z, 1.0f);
}

TEST(SequenceData, OverrideStacksPerThread) {
  SequenceData sd(nullptr);
  // renderBegin makes one stack per thread, so threads 0 and 1 have one and thread 5 has none.
  sd.threadCount = 2;
  CountRenderer r(&sd);
  EnvironmentOverridableInterface &stacks = sd;
  ThreadContext t0(0, 0, 1), t1(1, 0, 1), t5(5, 0, 1);
  EXPECT_EQ(stacks.top(t0), nullptr); // no stacks before renderBegin
  sd.renderBegin(&r);
  Override a, b;
  EXPECT_EQ(stacks.top(t0), nullptr);
  // Popping an empty stack must do nothing; an underflow here would upset the pushes that follow.
  stacks.pop(t0);
  stacks.push(t0, &a);
  stacks.push(t0, &b);
  stacks.push(t1, &a);
  stacks.push(t5, &b); // no such thread: ignored
  EXPECT_EQ(stacks.top(t0), &b);
  EXPECT_EQ(stacks.top(t1), &a);
  EXPECT_EQ(stacks.top(t5), nullptr);
  // Last in, first out: removing b uncovers a, which was pushed before it.
  stacks.pop(t0);
  EXPECT_EQ(stacks.top(t0), &a);
  // Both threads still hold an override at this point, so frameEnd must empty the stacks whether
  // or not pushes and pops were balanced.
  sd.frameEnd(&r);
  EXPECT_EQ(stacks.top(t0), nullptr);
  EXPECT_EQ(stacks.top(t1), nullptr);
  sd.renderEnd(&r);
}

TEST(SequenceData, ExclusionStoreAndLookup) {
  SequenceData sd(nullptr);
  sd.threadCount = 2;
  CountRenderer r(&sd);
  ObjectExclusionHostInterface &host = sd;
  Exclusion ex;
  // Nothing is stored before the tables exist.
  host.store(ThreadContext(0, 0, 7), &ex);
  // A store without tables is dropped, not kept for later.
  EXPECT_EQ(host.lookup(ThreadContext(0, 0, 7)), nullptr);
  // frameBegin without renderBegin allocates them.
  sd.frameBegin(&r);
  EXPECT_TRUE(host.allocated());
  // An entry is found again only by a context with the same thread, ray level, stamp and 0x400000
  // flag. The cases below change one of these at a time, in both directions for the flag.
  host.store(ThreadContext(0, 3, 7), &ex);
  host.store(ThreadContext(1, 0, 9, 0x400000), &ex);
  // The case with level 2 and stamp 0 asks for a place never stored to: an unused entry must not
  // pass for one stored with stamp 0.
  const struct {
    int thread, level;
    uint32_t stamp;
    int flags;
    bool found;
  } cases[] = {
      {0, 3, 7, 0, true},  {0, 3, 8, 0, false},  // older stamp
      {0, 4, 7, 0, false}, {0, 60, 7, 0, false}, // beyond the table
      {0, 2, 0, 0, false}, {1, 3, 7, 0, false},  // another thread's table
      {1, 0, 9, 0, false}, {0, 3, 7, 0x400000, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(host.lookup(ThreadContext(c.thread, c.level, c.stamp, c.flags)), c.found ? &ex : nullptr)
        << c.thread << " " << c.level << " " << c.stamp << " " << c.flags;
  // A new frame clears the stamps; what it stores is found again.
  sd.frameBegin(&r);
  // The very lookup that succeeded before now fails, so an entry cannot carry over into the next
  // frame.
  EXPECT_EQ(host.lookup(ThreadContext(0, 3, 7)), nullptr);
  host.store(ThreadContext(0, 3, 8), &ex);
  EXPECT_EQ(host.lookup(ThreadContext(0, 3, 8)), &ex);
  sd.renderEnd(&r);
  // renderEnd releases the tables even though they were made by frameBegin.
  EXPECT_FALSE(host.allocated());
}

namespace {

// Remembers what it was asked; excludes the object with id 7.
struct ExcludeSeven : ObjectExclusionInterface {
  PluginBase *getPlugin() override { return nullptr; }
  bool isExcluded(const LumoContext &, int objectID) override {
    // Records the id before answering, so a test can tell a refusal from a question that was never
    // put; -1 stands for the latter.
    asked = objectID;
    return objectID == 7;
  }
  void shadeExcluded(LumoContext &rc, int) override {
    // Leaves a full transparency behind, which the shader test reads as the sign that the hit was
    // treated as excluded.
    rc.resultColor() = Color(0.0f);
    rc.resultTransparency() = Color(1.0f);
  }
  bool skipTrace(const LumoContext &) override { return false; }
  int asked = -1;
};

} // namespace

TEST(EnvironmentOverride, TheRaysSlotAndItsSwitchDecide) {
  Override o;
  // Every slot has a colour of its own, so the output tells which one was used.
  o.slots[SequenceDataBgMap::Background] = {Color(1.0f), nullptr, 1.0f};
  o.slots[SequenceDataBgMap::GI] = {Color(2.0f), nullptr, 1.0f};
  o.slots[SequenceDataBgMap::Reflection] = {Color(3.0f), nullptr, 1.0f};
  struct Tex : TextureInterface {
    PluginBase *getPlugin() override { return nullptr; }
    AColor getTexColor(const LumoContext &) override { return AColor(Color(0.5f, 0.25f, 1.0f), 0.5f); }
    void getTexColorBounds(AColor &a, AColor &b) override { a = b = AColor(Color(0.0f), 0.0f); }
  } tex;
  // With a texture, the slot's colour 4 is not used: (0.5, 0.25, 1) x 2 gives (1, 0.5, 2). The
  // texture's alpha of 0.5 plays no part.
  o.slots[SequenceDataBgMap::Refraction] = {Color(4.0f), &tex, 2.0f};
  o.overrideBackground = 1;
  o.overrideGI = 1;
  // A reflection ray then gets the answer 0 and does not fall back to the background slot,
  // although that one is switched on.
  o.overrideReflection = 0;
  o.overrideRefraction = 1;
  const struct {
    int flags;
    int answer;
    Color out;
  } cases[] = {
      {0, 1, Color(1.0f)},
      {LumoContext::flagGI | LumoContext::flagReflection, 1, Color(2.0f)}, // GI is tested first
      {LumoContext::flagReflection, 0, Color(-1.0f)},                      // switch off: untouched
      {LumoContext::flagRefraction, 1, Color(1.0f, 0.5f, 2.0f)},           // texture times multiplier
  };
  for (const auto &c : cases) {
    LumoContext rc;
    rc.rayFlags = c.flags;
    // A colour that no slot can produce, so an untouched output is recognisable.
    Color out(-1.0f);
    EXPECT_EQ(o.getOverrideEnvironment(rc, out), c.answer) << c.flags;
    EXPECT_EQ(out, c.out) << c.flags;
  }
}

TEST(MaterialInterfaces, IdsNamesAndTheDisplacementRecord) {
  struct Volume : KelVolumeProviderInterface {
    PluginBase *getPlugin() override { return nullptr; }
    bool hasVolume() override { return false; }
    PluginBase *getVolumePlugin() override { return nullptr; }
  } volume;
  struct Displacement : KelDisplacementProviderInterface {
    PluginBase *getPlugin() override { return nullptr; }
    bool isDisplacementOn() override { return false; }
    void getDisplacementSettings(DisplacementSettings *) override {}
  } displacement;
  Override o;
  ExcludeSeven ex;
  const struct {
    PluginInterface *i;
    uint64_t id;
    const char *name;
  } cases[] = {
      {&displacement, 200910051536ull, "EXT_KEL_DISPLACEMENT_PROVIDER"},
      {&volume, 200910051538ull, "EXT_KEL_VOLUME_PROVIDER"},
      {&o, 2007060123ull, "EXT_ENVIRONMENT_OVERRIDE"},
      {&ex, 2007110717ull, "EXT_OBJECT_EXCLUSION"},
  };
  // The local types define neither ids nor names, so what is checked here comes from the interface
  // classes themselves.
  for (const auto &c : cases) {
    EXPECT_EQ(c.i->getInterfaceID(), c.id);
    EXPECT_STREQ(c.i->getInterfaceName(), c.name);
  }
  // The record's members in their order, pointers first.
  EXPECT_EQ(offsetof(DisplacementSettings, colorTex), 0u);
  EXPECT_LT(offsetof(DisplacementSettings, colorTex), offsetof(DisplacementSettings, floatTex));
  // Eight four-byte members follow the two pointers without gaps. With 8-byte pointers, amount
  // lies at 16, shift at 20 and maxSubdivs at 16 + 4 x 7 = 44, so a member that is moved or
  // widened fails the loop below.
  const size_t afterPointers = 2 * sizeof(void *);
  const size_t members[] = {
      offsetof(DisplacementSettings, amount),         offsetof(DisplacementSettings, shift),
      offsetof(DisplacementSettings, waterLevel),     offsetof(DisplacementSettings, edgeLength),
      offsetof(DisplacementSettings, useGlobals),     offsetof(DisplacementSettings, viewDependent),
      offsetof(DisplacementSettings, keepContinuity), offsetof(DisplacementSettings, maxSubdivs)};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(members[i], afterPointers + 4 * i) << i;
}

TEST(SequenceData, TheIntersectionShaderAsksTheParentsExclusionByHitObjectId) {
  SequenceData sd(nullptr);
  sd.threadCount = 1;
  CountRenderer r(&sd);
  sd.renderBegin(&r);
  ExcludeSeven ex;
  // The parent is at level 1 with stamp 3 and the hit at level 2 with stamp 4. A lookup by the
  // hit's own context would therefore find nothing; only one by the parent reaches the exclusion.
  ThreadContext parent(0, 1, 3);
  parent.sequenceData = &sd;
  sd.ObjectExclusionHostInterface::store(parent, &ex);
  for (int id : {0, 7, 8}) {
    ThreadContext hit(0, 2, 4);
    // The shader is a shared instance without a sequence of its own here, so the context has to
    // carry the one that holds the exclusions.
    hit.sequenceData = &sd;
    hit.parent = &parent;
    hit.hitObjectId = id;
    hit.resultColor() = Color(0.5f);
    hit.resultTransparency() = Color(0.0f);
    // Cleared on every pass, so an id left from the previous pass cannot pass for a new question.
    ex.asked = -1;
    TmkLumoCore::TormakIntersectionShader::instance().shade(hit);
    // Without a hit object nothing is asked.
    EXPECT_EQ(ex.asked, id ? id : -1);
    // Only id 7 is excluded and gets transparency 1 from shadeExcluded; for 8 the exclusion is
    // asked but declines, and the 0 set above remains.
    EXPECT_EQ(hit.resultTransparency(), Color(id == 7 ? 1.0f : 0.0f)) << id;
  }
  sd.renderEnd(&r);
}
