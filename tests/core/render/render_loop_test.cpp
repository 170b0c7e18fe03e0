// The core's render loop: the empty scene's background in every pixel and
// channel, buckets covering the image once, the life-cycle order of plug-in
// hooks, abort (within a pixel of any sample count), a plug-in that throws,
// stratified sample positions, sample counts held to their bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/src/shading/shading_core.h"
#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/param_limits.h"
#include "lumo/regs_gen.h"
#include "lumo/shading/dmc_sampler.h"
#include "tests/support/render_fixtures.h"
#include "utils/params/def_params.h"

using namespace render_fixtures;

namespace {

void ExpectEveryPixel(LumoVFB *vfb, int alias, const Color &want) {
  int bad = 0;
  for (int y = 0; y < vfb->getHeight(); ++y)
    for (int x = 0; x < vfb->getWidth(); ++x) {
      Color c;
      ASSERT_TRUE(vfb->getPixel(alias, x, y, c));
      if (std::fabs(c.r - want.r) > 1e-6f || std::fabs(c.g - want.g) > 1e-6f || std::fabs(c.b - want.b) > 1e-6f) ++bad;
    }
  EXPECT_EQ(bad, 0) << "alias " << alias;
}

// Counts how often each pixel is covered by the finished regions.
std::vector<int> Coverage(const std::vector<RegionInfo> &done, int w, int h) {
  std::vector<int> cover(size_t(w * h), 0);
  for (const RegionInfo &r : done)
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x)
        if (x >= 0 && y >= 0 && x < w && y < h) ++cover[size_t(y * w + x)];
  return cover;
}

} // namespace

TEST(RenderLoop, EmptySceneGivesTheBackgroundInColourAndBackgroundChannels) {
  struct Case {
    int w, h, bucket, threads, subdivs;
  } cases[] = {{64, 48, 16, 4, 1}, {37, 23, 8, 3, 2}, {5, 7, 48, 0, 3}};
  for (const Case &c : cases) {
    RenderSetup s(c.w, c.h, c.bucket, c.threads);
    s.fdata.background = Color(0.4f, 0.8f, 1.2f);
    s.sdata.params.image_sampler.fixed_subdivs = c.subdivs;
    EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    ASSERT_EQ(s.vfb->getWidth(), c.w);
    ASSERT_EQ(s.vfb->getHeight(), c.h);
    ExpectEveryPixel(s.vfb, 126, Color(0.4f, 0.8f, 1.2f));
    ExpectEveryPixel(s.vfb, 124, Color(0.4f, 0.8f, 1.2f));
    const std::vector<int> cover = Coverage(s.receiver.done, c.w, c.h);
    EXPECT_TRUE(std::all_of(cover.begin(), cover.end(), [](int n) { return n == 1; })) << c.w << "x" << c.h;
    const int buckets = ((c.w + c.bucket - 1) / c.bucket) * ((c.h + c.bucket - 1) / c.bucket);
    EXPECT_EQ(int(s.receiver.done.size()), buckets);
    EXPECT_EQ(s.progress.total.load(), buckets);
    EXPECT_EQ(s.progress.progress.load(), buckets);
    EXPECT_EQ(s.receiver.log, (std::vector<std::string>{"imageBegin", "imageEnd"}));
  }
}

TEST(RenderLoop, RenderRegionLimitsTheBuckets) {
  RenderSetup s(32, 32, 16, 2);
  s.fdata.r_left = 4;
  s.fdata.r_top = 8;
  s.fdata.r_width = 10;
  s.fdata.r_height = 20;
  s.renderOneFrame();
  const std::vector<int> cover = Coverage(s.receiver.done, 32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      EXPECT_EQ(cover[size_t(y * 32 + x)], (x >= 4 && x < 14 && y >= 8 && y < 28) ? 1 : 0) << x << "," << y;
}

namespace {

// Column by column, each column top to bottom.
class ColumnOrder : public RegsGen {
public:
  int generateOrder() override {
    for (int i = 0; i < count; ++i) regions[i] = cell(i / rows, i % rows);
    return 0;
  }
  int getType() override { return 1; }
};

struct FixedPoint : RegsGenPointProvider {
  int isActive() override { return 1; }
  void getPoint(int *x, int *y) override { *x = 39, *y = 19; }
};

} // namespace

TEST(RenderLoop, InstalledBucketOrderHandsOutTheBuckets) {
  using Rect = std::array<int, 4>;
  const Rect c00{0, 0, 16, 16}, c01{0, 16, 16, 20}, c10{16, 0, 32, 16}, c11{16, 16, 32, 20}, c20{32, 0, 40, 16},
      c21{32, 16, 40, 20};
  FixedPoint point;
  const struct {
    int reverse;
    bool nearest;
    std::vector<Rect> order;
  } cases[] = {
      {0, false, {c00, c01, c10, c11, c20, c21}},
      {1, false, {c21, c20, c11, c10, c01, c00}},
      // Nearest to (39, 19): the bottom-right bucket first, then by distance.
      {0, true, {c21, c20, c11, c10, c01, c00}},
  };
  for (const auto &c : cases) {
    RenderSetup s(40, 20, 16, 1);
    ColumnOrder order;
    s.sdata.regionsGenerator = &order;
    s.sdata.pointProvider = c.nearest ? &point : nullptr;
    s.sdata.params.regions.reverse = c.reverse;
    s.renderOneFrame();
    std::vector<Rect> got;
    for (const RegionInfo &r : s.receiver.done) got.push_back({r.x0, r.y0, r.x1, r.y1});
    EXPECT_EQ(got, c.order) << c.reverse << c.nearest;
    EXPECT_EQ(s.progress.total.load(), 6);
  }
}

TEST(RenderLoop, HooksRunInLifeCycleOrderSettingsFirst) {
  HookLog log;
  LoggingDesc settingsDesc(0x77F20001, "Settings", &log, true), plainDesc(0x77F20002, "Plain", &log, false);
  RenderSetup s(8, 8, 8, 1);
  s.manager->registerPluginDesc(&settingsDesc, nullptr);
  s.manager->registerPluginDesc(&plainDesc, nullptr);
  ASSERT_TRUE(s.manager->newPlugin("Settings", nullptr, 0));
  ASSERT_TRUE(s.manager->newPlugin("Plain", nullptr, 0));
  s.renderOneFrame();
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"Settings.setupSequenceData", "Settings.renderBegin", "Plain.renderBegin",
                                      "Settings.setupFrameData", "Settings.frameBegin", "Plain.frameBegin",
                                      "Settings.frameEnd", "Plain.frameEnd", "Settings.renderEnd", "Plain.renderEnd"}));
  s.manager->deleteAll();
  s.manager->unregisterAllDescs(nullptr);
}

TEST(RenderLoop, ReferencedPluginsBeginBeforeTheirUsers) {
  HookLog log;
  LumoParameterListDesc params;
  params.addParamPlugin("input", 0);
  LoggingDesc userDesc(0x77F20011, "User", &log, false, "", &params);
  LoggingDesc usedDesc(0x77F20012, "Used", &log, false, "", &params);
  RenderSetup s(8, 8, 8, 1);
  s.manager->registerPluginDesc(&userDesc, nullptr);
  s.manager->registerPluginDesc(&usedDesc, nullptr);
  // Made first (lower id), but it uses the second, which uses the third;
  // the fourth refers back to the first and is begun last, once each (a loop
  // back to the fourth would fail the render: AReferenceCycleFailsTheRender).
  Plugin *user = s.manager->newPlugin("User", nullptr, 0);
  Plugin *middle = s.manager->newPlugin("Used", nullptr, 0);
  Plugin *leaf = s.manager->newPlugin("User", nullptr, 0);
  Plugin *cycle = s.manager->newPlugin("Used", nullptr, 0);
  ASSERT_TRUE(user && middle && leaf && cycle);
  user->setName("user");
  middle->setName("middle");
  leaf->setName("leaf");
  cycle->setName("cycle");
  DefPluginParam toMiddle("input", middle), toLeaf("input", leaf), toUser("input", user);
  auto li = [](Plugin *p) { return static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN)); };
  li(user)->setParameter(&toMiddle);
  li(middle)->setParameter(&toLeaf);
  li(cycle)->setParameter(&toUser);
  ASSERT_EQ(s.renderer.beginSequence(&s.sdata), 1);
  s.renderer.endSequence();
  std::vector<std::string> begins;
  for (const std::string &l : log.lines)
    if (l.size() > 12 && l.compare(l.size() - 12, 12, ".renderBegin") == 0) begins.push_back(l);
  EXPECT_EQ(begins, (std::vector<std::string>{"leaf.renderBegin", "middle.renderBegin", "user.renderBegin",
                                              "cycle.renderBegin"}));
  s.manager->deleteAll();
  s.manager->unregisterAllDescs(nullptr);
}

TEST(RenderLoop, AbortAfterTheThirdBucketEndsTheImageEarly) {
  HookLog log;
  LoggingDesc desc(0x77F20003, "Plain", &log, false);
  RenderSetup s(64, 64, 8, 2);
  s.manager->registerPluginDesc(&desc, nullptr);
  ASSERT_TRUE(s.manager->newPlugin("Plain", nullptr, 0));
  s.progress.abortAt = 3;
  const std::vector<int> r = s.renderOneFrame();
  EXPECT_EQ(r[2], 0); // the image was not finished
  EXPECT_EQ(r[4], 1); // but the sequence ended in order
  EXPECT_GE(s.receiver.done.size(), 3u);
  EXPECT_LT(s.receiver.done.size(), 64u);
  // The sequence still ends normally for every plug-in.
  EXPECT_EQ(log.lines.back(), "Plain.renderEnd");
  s.manager->deleteAll();
  s.manager->unregisterAllDescs(nullptr);
}

TEST(RenderLoop, AbortInsideABucketDropsItUnfinished) {
  RenderSetup s(32, 32, 32, 1);
  s.progress.abortNow = true;
  const std::vector<int> r = s.renderOneFrame();
  EXPECT_EQ(r, (std::vector<int>{1, 1, 0, 1, 1}));
  EXPECT_TRUE(s.receiver.done.empty());
}

namespace {

struct LinkParams : LumoParameterListDesc {
  LinkParams() { addParamPlugin("link", 0); }
} linkParams;

class Linked : public LumoPlugin, public GeomGenInterface {
public:
  Linked(LumoPluginDesc *d, bool node) : LumoPlugin(d), node(node) {}
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_GEOM_GEN) return node ? static_cast<GeomGenInterface *>(this) : nullptr;
    return LumoPlugin::newInterface(id);
  }
  void compileGeometry(LumoRenderer *) override {}
  void clearGeometry(LumoRenderer *) override {}
  int getRenderID(const LumoContext *) override { return 0; }
  int queryMaterialInt(int) override { return 0; }
  const bool node;
};

struct LinkedDesc : LumoPluginDesc {
  LinkedDesc(uint64_t id, const char *name, bool node) : LumoPluginDesc(&linkParams), id(id), name(name), node(node) {}
  uint64_t getPluginID() override { return id; }
  Plugin *newPlugin(PluginHost *) override { return new Linked(this, node); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t i) override { return i == EXT_LUMO_PLUGIN || (node && i == EXT_GEOM_GEN); }
  const char *getName() override { return name; }
  uint64_t id;
  const char *name;
  bool node;
};

} // namespace

// References that lead back to where they start (a texture its own input,
// two that feed each other) would be evaluated without end: the render fails
// at its start with an error naming the cycle. A cycle through a scene node
// is no such loop (a dirt texture names the nodes whose material holds it).
TEST(RenderLoop, AReferenceCycleFailsTheRenderAndNamesItself) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> links; // from, to among Tex, Mix, Node
    std::string error;
  };
  const Case cases[] = {
      {"itself", {{0, 0}}, "Tex (instance 1) -> Tex (instance 1)"},
      {"two", {{0, 1}, {1, 0}}, "Tex (instance 1) -> Mix (instance 2) -> Tex (instance 1)"},
      {"through a node", {{0, 2}, {2, 0}}, ""},
      {"a chain", {{0, 1}, {1, 2}}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LinkedDesc tex(0x77F20011, "Tex", false), mix(0x77F20012, "Mix", false), node(0x77F20013, "Node", true);
    RenderSetup s(8, 8, 8, 1);
    std::vector<Plugin *> p;
    for (LinkedDesc *d : {&tex, &mix, &node}) {
      s.manager->registerPluginDesc(d, nullptr);
      p.push_back(s.manager->newPlugin(d->getName(), nullptr, 0));
      ASSERT_NE(p.back(), nullptr);
    }
    std::vector<std::unique_ptr<DefPluginParam>> values;
    for (const auto &[from, to] : c.links) {
      values.push_back(std::make_unique<DefPluginParam>("link", p[size_t(to)]));
      ASSERT_EQ(static_cast<Linked *>(p[size_t(from)])->setParameter(values.back().get()), 1);
    }
    const std::vector<int> r = s.renderOneFrame();
    std::vector<std::string> errors;
    for (const auto &m : s.progress.messages)
      if (m.level == MSG_ERROR) errors.push_back(m.text);
    if (c.error.empty()) {
      EXPECT_EQ(r, (std::vector<int>{1, 1, 1, 1, 1}));
      EXPECT_EQ(errors, std::vector<std::string>{});
    } else {
      EXPECT_EQ(r[0], 0);
      EXPECT_EQ(r[4], 0);
      EXPECT_EQ(errors,
                std::vector<std::string>{"scene: the references lead back where they start, without end: " + c.error});
    }
    s.manager->deleteAll();
    s.manager->unregisterAllDescs(nullptr);
  }
}

TEST(RenderLoop, PluginThrowingInFrameBeginEndsTheRenderWithAnError) {
  HookLog log;
  LoggingDesc desc(0x77F20004, "Thrower", &log, false, "frameBegin");
  RenderSetup s(16, 16, 8, 2);
  s.manager->registerPluginDesc(&desc, nullptr);
  ASSERT_TRUE(s.manager->newPlugin("Thrower", nullptr, 0));
  const std::vector<int> r = s.renderOneFrame();
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[4], 0); // a failed sequence says so at its end
  EXPECT_EQ(r[2], 0);
  EXPECT_TRUE(s.receiver.done.empty());
  ASSERT_FALSE(s.progress.messages.empty());
  EXPECT_EQ(s.progress.messages[0].level, MSG_ERROR);
  EXPECT_NE(s.progress.messages[0].text.find("Out of memory allocating 1048576 bytes"), std::string::npos);
  EXPECT_EQ(log.lines.back(), "Thrower.renderEnd");
  s.manager->deleteAll();
  s.manager->unregisterAllDescs(nullptr);
}

namespace {

// The environment of a ray is its image position, so a pixel's colour is the
// mean of its sample positions; a throwing environment fails the render.
class PositionRenderer : public LumoPluginRenderer {
public:
  void shadeEnvironment(LumoContext &rc) override {
    if (throwOnRay) throw "Out of memory in a render thread";
    rc.shadeResult.reset(1);
    rc.shadeResult.color = Color(rc.imageX, rc.imageY, 0.0f);
    if (rc.channelWriter) rc.channelWriter->writeColor(124, rc.shadeResult.color);
  }
  bool throwOnRay = false;
};

} // namespace

// Fixed and adaptive (rates 2^min, and 2^max where neighbours differ) alike,
// every pixel of every bucket reaches the image.
TEST(RenderLoop, StratifiedSamplesAverageToThePixelCentre) {
  const struct {
    int type, subdivs, minRate, maxRate;
  } cases[] = {{0, 1, 0, 0}, {0, 2, 0, 0}, {0, 4, 0, 0}, {2, 1, 0, 2}, {2, 1, 1, 3}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "sampler " << c.type << ", subdivs " << c.subdivs << ", rates " << c.minRate
                                    << " to " << c.maxRate);
    RenderSetup s(6, 4, 4, 2);
    PositionRenderer r;
    r.init(s.manager);
    s.sdata.params.image_sampler.type = c.type;
    s.sdata.params.image_sampler.fixed_subdivs = c.subdivs;
    s.sdata.params.image_sampler.subdivision_minRate = c.minRate;
    s.sdata.params.image_sampler.subdivision_maxRate = c.maxRate;
    ASSERT_EQ(r.beginSequence(&s.sdata), 1);
    ASSERT_EQ(r.beginFrame(&s.fdata), 1);
    LumoImageData image;
    ASSERT_EQ(r.renderImage(&image), 1);
    r.endFrame();
    r.endSequence();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        Color px;
        ASSERT_TRUE(s.vfb->getPixel(126, x, y, px));
        EXPECT_NEAR(px.r, x + 0.5f, 1e-5f);
        EXPECT_NEAR(px.g, y + 0.5f, 1e-5f);
      }
  }
}

TEST(RenderLoop, ImageFilterWeightsTheSamples) {
  // Only samples left of the pixel centre and within the radius count.
  struct LeftHalf : ImageFilter {
    float getRadius() override { return 0.4f; }
    float getWeight(double dx, double) override { return dx < 0.0 ? 2.0f : 0.0f; }
  } filter;
  const struct {
    int subdivs;
    float dx; // the mean x offset of the samples that count
  } cases[] = {
      {2, -0.25f},
      // Offsets -0.375 and -0.125: of the outer column only the two samples
      // at y offsets +-0.125 lie within 0.4; the inner column counts whole.
      {4, (2 * -0.375f + 4 * -0.125f) / 6},
  };
  for (const auto &c : cases) {
    RenderSetup s(3, 2, 4, 1);
    PositionRenderer r;
    r.init(s.manager);
    s.sdata.imageFilter = &filter;
    s.sdata.params.image_sampler.fixed_subdivs = c.subdivs;
    r.beginSequence(&s.sdata);
    r.beginFrame(&s.fdata);
    LumoImageData image;
    ASSERT_EQ(r.renderImage(&image), 1);
    r.endFrame();
    r.endSequence();
    Color px;
    ASSERT_TRUE(s.vfb->getPixel(126, 1, 1, px));
    EXPECT_NEAR(px.r, 1.5f + c.dx, 1e-5f) << c.subdivs;
    EXPECT_NEAR(px.g, 1.5f, 1e-5f) << c.subdivs;
  }
}

TEST(RenderLoop, ExceptionOnARenderThreadIsReportedAndAborts) {
  RenderSetup s(16, 16, 4, 4);
  PositionRenderer r;
  r.throwOnRay = true;
  r.init(s.manager);
  ASSERT_EQ(r.beginSequence(&s.sdata), 1);
  ASSERT_EQ(r.beginFrame(&s.fdata), 1);
  LumoImageData image;
  EXPECT_EQ(r.renderImage(&image), 0);
  r.endFrame();
  EXPECT_EQ(r.endSequence(), 0);
  EXPECT_TRUE(s.receiver.done.empty());
  ASSERT_FALSE(s.progress.messages.empty());
  EXPECT_NE(s.progress.messages[0].text.find("Out of memory in a render thread"), std::string::npos);
}

namespace {

// Counts the camera samples; the progress callback answers an abort once
// abortAfter of them were traced (0: never).
class CountingRenderer : public LumoPluginRenderer {
public:
  void shadeEnvironment(LumoContext &rc) override {
    rc.shadeResult.reset(1);
    if (samples.fetch_add(1) + 1 == abortAfter) abort.store(true);
  }
  std::atomic<long long> samples{0};
  long long abortAfter = 0;
  std::atomic<bool> abort{false};
};

struct AbortingProgress : RecordingProgress {
  explicit AbortingProgress(CountingRenderer &r) : r(r) {}
  int CheckForAbort() override { return r.abort.load() ? 1 : 0; }
  CountingRenderer &r;
};

// The image sampler's settings of a case: the fixed sampler's subdivisions,
// the deterministic sampler's both, or the adaptive sampler's both rates.
struct SamplerCase {
  const char *name;
  int type, subdivs, rate;
};
const SamplerCase kHugeSamplers[] = {
    {"fixed", 0, 100000, 0}, {"deterministic", 1, 100000, 0}, {"adaptive", 2, 1, 40}, {"adaptive, rate 31", 2, 1, 31}};

long long renderCounting(const SamplerCase &c, int size, long long abortAfter, int *finished) {
  RenderSetup s(size, size, size, 1);
  CountingRenderer r;
  AbortingProgress progress(r);
  s.sdata.progress = &progress;
  r.abortAfter = abortAfter;
  r.init(s.manager);
  LumoParams::ImageSampler &is = s.sdata.params.image_sampler;
  is.type = c.type;
  is.fixed_subdivs = is.dmc_minSubdivs = is.dmc_maxSubdivs = c.subdivs;
  is.subdivision_minRate = is.subdivision_maxRate = c.rate;
  EXPECT_EQ(r.beginSequence(&s.sdata), 1);
  EXPECT_EQ(r.beginFrame(&s.fdata), 1);
  LumoImageData image;
  *finished = r.renderImage(&image);
  r.endFrame();
  r.endSequence();
  return r.samples.load();
}

} // namespace

// A pixel never takes more than the bound's samples (256 x 256), whatever
// the settings ask; counts such as 100000^2 or 2^40 overflow no integer.
TEST(RenderLoop, APixelsSamplesStayWithinTheirBound) {
  for (const SamplerCase &c : kHugeSamplers) {
    int finished = 0;
    EXPECT_EQ(renderCounting(c, 1, 0, &finished), (long long)kMaxSubdivs * kMaxSubdivs) << c.name;
    EXPECT_EQ(finished, 1) << c.name;
  }
}

// An abort asked while one pixel takes 65,536 samples ends the image within
// a few milliseconds of sampling: far fewer samples than one bucket row (64
// pixels, 4M samples), where the loop looked for it before.
TEST(RenderLoop, AnAbortEndsTheImageInsideAPixel) {
  for (const SamplerCase &c : kHugeSamplers) {
    int finished = 1;
    const long long traced = renderCounting(c, 64, 1000, &finished);
    EXPECT_EQ(finished, 0) << c.name;
    EXPECT_GE(traced, 1000) << c.name;
    EXPECT_LT(traced, 2000000) << c.name;
  }
}

namespace {

// One camera sample whose shading is an estimate of 65,536 samples of 50 us
// each (3 s), as a glossy lobe whose rays meet glossy lobes again can be; the
// progress callback answers an abort once 100 of them were taken.
class LongEstimateRenderer : public LumoPluginRenderer, public AdaptiveColorSampler {
public:
  void shadeEnvironment(LumoContext &rc) override {
    rc.shadeResult.reset(1);
    Color out(0.0f);
    shading::samplerOf(rc).sampleColor(out, this, rc, nullptr, kMaxSamples, 0);
  }
  void sample(Color &out, LumoContext &, LumoContext *, float, int) override {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    if (taken.fetch_add(1) + 1 == 100) abort.store(true);
    out = Color(1.0f);
  }
  std::atomic<int> taken{0};
  std::atomic<bool> abort{false};
};

} // namespace

// The abort is seen inside one camera sample, within the estimate's loop.
TEST(RenderLoop, AnAbortEndsALongEstimateInsideOneSample) {
  RenderSetup s(1, 1, 1, 1);
  LongEstimateRenderer r;
  struct Progress : RecordingProgress {
    explicit Progress(LongEstimateRenderer &r) : r(r) {}
    int CheckForAbort() override { return r.abort.load() ? 1 : 0; }
    LongEstimateRenderer &r;
  } progress(r);
  s.sdata.progress = &progress;
  r.init(s.manager);
  ASSERT_EQ(r.beginSequence(&s.sdata), 1);
  ASSERT_EQ(r.beginFrame(&s.fdata), 1);
  LumoImageData image;
  EXPECT_EQ(r.renderImage(&image), 0);
  r.endFrame();
  r.endSequence();
  EXPECT_GE(r.taken.load(), 100);
  // 20 ms of 50 us samples and one batch of 64 past the abort, not 65,536.
  EXPECT_LT(r.taken.load(), 5000);
}

TEST(RenderLoop, PinholeCameraLooksDownMinusZWithTheHorizontalFieldOfView) {
  // The image position of a ray recovered from its direction.
  class DirectionRenderer : public LumoPluginRenderer {
  public:
    void shadeEnvironment(LumoContext &rc) override {
      rc.shadeResult.reset(1);
      const Vector d = rc.unitDirection;
      rc.shadeResult.color = Color(d.x / -d.z, d.y / -d.z, d.z);
    }
  };
  RenderSetup s(100, 50, 50, 1);
  DirectionRenderer r;
  r.init(s.manager);
  s.fdata.fov = float(M_PI / 2); // tan(fov / 2) = 1: the image spans x in [-1, 1]
  r.beginSequence(&s.sdata);
  r.beginFrame(&s.fdata);
  LumoImageData image;
  r.renderImage(&image);
  r.endFrame();
  r.endSequence();
  Color c;
  ASSERT_TRUE(s.vfb->getPixel(126, 0, 0, c));
  EXPECT_NEAR(c.r, -1.0f + 0.01f, 1e-5f);
  EXPECT_NEAR(c.g, 0.5f - 0.01f, 1e-5f);
  EXPECT_LT(c.b, 0.0f);
  ASSERT_TRUE(s.vfb->getPixel(126, 99, 49, c));
  EXPECT_NEAR(c.r, 1.0f - 0.01f, 1e-5f);
  EXPECT_NEAR(c.g, -0.5f + 0.01f, 1e-5f);
}

// An image whose frame buffer cannot be had fails before any bucket is
// rendered, says why, and the frame buffer keeps the image it had; a list of
// buckets too long for memory fails the same way.
TEST(RenderLoop, AnImageTooLargeForMemoryFailsBeforeItRenders) {
  RenderSetup s(6, 4, 4, 2);
  s.fdata.background = Color(0.5f, 0.25f, 1.0f);
  ASSERT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  // An output that keeps nothing, so that the buckets are what cannot fit.
  RegionDoneCallback keepsNothing;
  struct Case {
    int w, h, bucket;
    RegionDoneCallback *output;
    const char *message;
  } cases[] = {
      {100000, 100000, 16, &s.receiver, "frame buffer: not enough memory for an image of 100000 x 100000 pixels"},
      {2000000000, 2000000000, 1, &keepsNothing,
       "image: not enough memory for the buckets of an image of 2000000000 x 2000000000 pixels"},
  };
  for (const Case &c : cases) {
    s.sdata.imageOutput = c.output;
    s.fdata.img_width = c.w;
    s.fdata.img_height = c.h;
    s.sdata.params.regions.xc = s.sdata.params.regions.yc = c.bucket;
    s.receiver.done.clear();
    s.progress.progress = 0;
    {
      std::lock_guard<std::mutex> lock(s.progress.mutex);
      s.progress.messages.clear();
    }
    EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 0, 1, 0})) << c.message;
    EXPECT_TRUE(s.receiver.done.empty()) << c.message;
    EXPECT_EQ(s.progress.progress.load(), 0) << c.message;
    ASSERT_EQ(s.progress.messages.size(), 1u) << c.message;
    EXPECT_EQ(s.progress.messages[0].level, MSG_ERROR);
    EXPECT_EQ(s.progress.messages[0].text, c.message);
    ASSERT_EQ(s.vfb->getWidth(), 6);
    ASSERT_EQ(s.vfb->getHeight(), 4);
    ExpectEveryPixel(s.vfb, 126, Color(0.5f, 0.25f, 1.0f));
  }
}
