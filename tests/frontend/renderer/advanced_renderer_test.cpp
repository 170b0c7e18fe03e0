// The front end's renderer end to end and its ray hooks: the empty scene's
// background, the sequence loop, frame times, environment of GI and excluded
// rays, depth, scene export, failures that end a render, the waiting
// thread's event pump.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frontend/progress/simplified_progress_callback.h"
#include "tests/frontend/renderer/empty_scene_renderer.h"
#include "tests/frontend/renderer/release_awaiting_renderer.h"

using namespace LUtils;
using empty_scene::EmptySceneRenderer;
using TmkLumoCore::AdvancedPluginRenderer;
using TmkLumoCore::FrameData;
using TmkLumoCore::SequenceData;

namespace {

// Records the finished rectangles, then hands the region on.
class Recorder : public RegionDoneCallback {
public:
  // The target is not owned: each callback is handed on to it, so it has to outlive the recorder.
  explicit Recorder(RegionDoneCallback *t) : target(t) {}
  void imageBegin(LumoRenderer *r) override { target->imageBegin(r); }
  OutputRegion *newOutputRegion(int w) override { return target->newOutputRegion(w); }
  void deleteOutputRegion(OutputRegion *r, int w) override { target->deleteOutputRegion(r, w); }
  RegionDoneCallback *regionDone(OutputRegion *r, int w) override {
    RegionInfo info;
    // The rectangle is read before the region is handed on, as the target decides what happens to
    // it afterwards.
    r->getRegionInfo(&info);
    {
      // Buckets finish on several render threads, so the list needs the lock. The inner scope ends
      // it before the target is called, which keeps the target's own work outside the lock.
      std::lock_guard<std::mutex> lock(mutex);
      done.push_back(info);
    }
    return target->regionDone(r, w);
  }
  RegionDoneCallback *target;
  std::mutex mutex;
  std::vector<RegionInfo> done;
};

class RecordingRenderer : public EmptySceneRenderer {
public:
  RecordingRenderer() : EmptySceneRenderer(64, 48) {}
  void setupSequenceData(SequenceData *sd) override {
    // The base sets imageOutput to the plain receiver, so it has to run first; called afterwards
    // it would put the recorder out of the chain.
    EmptySceneRenderer::setupSequenceData(sd);
    sd->imageOutput = &recorder;
  }
  // The receiver is a member of the base class and so exists before this initialiser runs. The
  // recorder also goes away before the base destructor gives the receiver back.
  Recorder recorder{receiver};
};

// Keeps each write with its channel alias in call order, so a test can check how many writes were
// made as well as their values.
struct Writer : LumoChannelWriter {
  void writeColor(int alias, const Color &c) override { colours.push_back({alias, c}); }
  void writeFloat(int alias, float v) override { floats.push_back({alias, v}); }
  std::vector<std::pair<int, Color>> colours;
  std::vector<std::pair<int, float>> floats;
};

// Excludes every ray of the shading step that stored it.
struct ExcludeAll : ObjectExclusionInterface {
  PluginBase *getPlugin() override { return nullptr; }
  bool isExcluded(const LumoContext &, int) override { return true; }
  void shadeExcluded(LumoContext &, int) override {}
  bool skipTrace(const LumoContext &) override { return true; }
};

class Aborting : public TmkLumoCore::SimplifiedProgressCallback {
public:
  void WriteLine(const char *) override {}
  int SetProgress(int n) override {
    // Compares with >= rather than ==, so the abort is requested even if the value 3 itself is
    // never reported.
    if (n >= 3) SetAbort(1);
    return SimplifiedProgressCallback::SetProgress(n);
  }
};

void ExpectColor(const Color &c, float r, float g, float b) {
  EXPECT_FLOAT_EQ(c.r, r);
  EXPECT_FLOAT_EQ(c.g, g);
  EXPECT_FLOAT_EQ(c.b, b);
}

} // namespace

TEST(AdvancedPluginRenderer, EmptySceneRendersTheBackgroundSlotEverywhere) {
  RecordingRenderer r;
  r.render();
  ASSERT_EQ(r.vfb->getWidth(), 64);
  ASSERT_EQ(r.vfb->getHeight(), 48);
  // Wrong pixels are counted and checked once: two channels of 64 x 48 pixels would otherwise give
  // up to 6144 failure messages. The wanted colour is the slot's (0.2, 0.4, 0.6) times its
  // multiplier 2.
  int bad = 0;
  for (int alias : {126, 124})
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        Color c;
        ASSERT_TRUE(r.vfb->getPixel(alias, x, y, c));
        if (std::fabs(c.r - 0.4f) > 1e-6f || std::fabs(c.g - 0.8f) > 1e-6f || std::fabs(c.b - 1.2f) > 1e-6f) ++bad;
      }
  EXPECT_EQ(bad, 0);
  // Counts how often each pixel was delivered. The rectangles exclude x1 and y1, so a count of
  // exactly 1 everywhere means that the buckets neither overlap nor leave gaps.
  std::vector<int> cover(64 * 48, 0);
  for (const RegionInfo &i : r.recorder.done)
    for (int y = i.y0; y < i.y1; ++y)
      for (int x = i.x0; x < i.x1; ++x) ++cover[size_t(y * 64 + x)];
  // 64 / 16 = 4 columns by 48 / 16 = 3 rows of buckets.
  EXPECT_EQ(r.recorder.done.size(), 12u);
  EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), 64 * 48);
  EXPECT_EQ(r.getSequence()->threadCount, 4);
  EXPECT_EQ(r.getSequence()->threadManager, r.getThreadManager());
  EXPECT_EQ(r.getSequence()->intersectionShader, &TmkLumoCore::TormakIntersectionShader::instance());
}

// A count of 0 still begins and ends the sequence but runs no frame. First frame 10 with count 2
// renders frames 10 and 11, so the count is a number of frames and not the last frame's number.
TEST(AdvancedPluginRenderer, SequenceLoopRunsFrameCountFramesFromTheFirst) {
  const struct {
    int first, count;
    std::vector<std::string> log;
  } cases[] = {
      {0, 0, {"beginSequence", "endSequence"}},
      {10,
       2,
       {"beginSequence", "beginFrame 10", "renderImage", "endFrame", "beginFrame 11", "renderImage", "endFrame",
        "endSequence"}},
  };
  for (const auto &c : cases) {
    EmptySceneRenderer r(8, 8);
    // setupSequenceData copies these two fields into the sequence data, so they must be set before
    // render().
    r.firstFrame = c.first;
    r.frameCount = c.count;
    r.render();
    EXPECT_EQ(r.log, c.log);
  }
}

// Frame 12 lies two frames after the first, so t = 2 / 25 = 0.08. The shutter is open for half a
// frame, 0.02 s, centred half a frame after t at 0.10, hence 0.09 to 0.11. Floats near 0.1 are
// about 7e-9 apart, so a result rounded to single precision would miss the 1e-12 tolerance.
TEST(AdvancedPluginRenderer, FrameTimeAndShutterInDoublePrecision) {
  EmptySceneRenderer r(8, 8);
  SequenceData sd(nullptr);
  sd.reset();
  sd.firstFrame = 10;
  sd.framesPerSecond = 25.0f;
  sd.startTime = 0.0;
  sd.params.moblur.duration = 0.5f;
  sd.params.moblur.interval_center = 0.5f;
  FrameData fd;
  fd.currentFrame = 12;
  // The qualified call skips the override in EmptySceneRenderer and runs the front end's own
  // computation on the local sequence data.
  r.AdvancedPluginRenderer::setupFrameData(&fd, &sd);
  EXPECT_NEAR(fd.t, 0.08, 1e-12);
  EXPECT_NEAR(fd.frameStart, 0.09, 1e-12);
  EXPECT_NEAR(fd.frameEnd, 0.11, 1e-12);
}

TEST(AdvancedPluginRenderer, EnvironmentOfMissedRays) {
  EmptySceneRenderer r(8, 8);
  // With no frames, render() fills the sequence data without rendering a pixel, and
  // shadeEnvironment can then be called directly.
  r.frameCount = 0;
  r.render(); // leaves the sequence data in place
  SequenceData *sd = r.getSequence();
  // Gives the GI slot a colour unlike the background's, so the result shows which slot answered.
  // The flags 0x12 add the reflection bit to the GI bit 0x10 and must still choose GI.
  sd->slots[SequenceDataBgMap::GI] = {Color(0.1f, 0.2f, 0.3f), nullptr, 1.0f};
  const struct {
    int flags;
    Color want;
    bool background;
  } cases[] = {{0, Color(0.4f, 0.8f, 1.2f), true},
               {0x10, Color(0.1f, 0.2f, 0.3f), false},
               {0x12, Color(0.1f, 0.2f, 0.3f), false}};
  for (const auto &c : cases) {
    LumoContext rc;
    Writer w;
    rc.channelWriter = &w;
    rc.rayFlags = c.flags;
    // Starts at zero so that the wanted transparency of 1 can only come from shadeEnvironment.
    rc.shadeResult.transparency = Color(0.0f);
    r.shadeEnvironment(rc);
    ExpectColor(rc.shadeResult.color, c.want.r, c.want.g, c.want.b);
    ExpectColor(rc.shadeResult.transparency, 1, 1, 1);
    ExpectColor(rc.shadeResult.color2, 0, 0, 0);
    ExpectColor(rc.shadeResult.color3, 1, 1, 1);
    // Only the ray that sees the background writes a colour channel; a GI ray must leave the
    // channels alone.
    EXPECT_EQ(w.colours.size(), c.background ? 1u : 0u) << c.flags;
    // A failed EXPECT does not stop the test, so the size is checked again before the first
    // element is read.
    if (c.background && !w.colours.empty()) {
      EXPECT_EQ(w.colours[0].first, 124);
    }
  }
}

// The ray leaves the object its parent hit; what the ray's own context met
// last (a sampling loop's context keeps its last ray's hit, none after a
// miss) does not decide whether it is asked.
TEST(AdvancedPluginRenderer, ExcludedRaysSeeTheEnvironmentOnlyWhenAsked) {
  EmptySceneRenderer r(8, 8);
  r.frameCount = 0;
  r.render();
  SequenceData *sd = r.getSequence();
  // The exclusion tables are made per thread in renderBegin, so the count has to be set before it.
  sd->threadCount = 1;
  sd->slots[SequenceDataBgMap::Reflection] = {Color(0.3f, 0.2f, 0.1f), nullptr, 1.0f};
  // The qualified name runs the exclusion host's part alone, without the other hooks of the
  // sequence data.
  sd->ObjectExclusionHostInterface::renderBegin(&r);
  LumoThreadData *none = nullptr;
  LumoContext parent;
  parent.init(none, &r, sd);
  parent.rayLevel = 1;
  parent.hitObjectId = 7;
  ExcludeAll ex;
  // The entry is filed under the parent's ray level and shade stamp, among others, so these must
  // be final before the store and unchanged when the rays are traced.
  sd->ObjectExclusionHostInterface::store(parent, &ex);
  // Both rays are reflection rays that the exclusion rejects. With 0x8000 the ray gets the
  // reflection slot's colour times 1; without it the result is black.
  for (int flags : {0x2, 0x2 | 0x8000}) {
    LumoContext ray;
    ray.init(none, &r, sd);
    ray.parent = &parent;
    ray.hitObjectId = 0;
    ray.rayFlags = flags;
    // Neither 9 nor 0 is a wanted result, so a traceRay that returned without writing would fail
    // the checks below.
    ray.rayResult.color = Color(9.0f);
    ray.rayResult.transparency = Color(0.0f);
    EXPECT_EQ(r.traceRay(ray), 0);
    if (flags & 0x8000) {
      ExpectColor(ray.rayResult.color, 0.3f, 0.2f, 0.1f); // the reflection slot
    } else {
      ExpectColor(ray.rayResult.color, 0, 0, 0);
    }
    ExpectColor(ray.rayResult.transparency, 1, 1, 1);
  }
  sd->ObjectExclusionHostInterface::renderEnd(&r);
}

// Written once, for a miss (the far end) and for a hit alike.
TEST(AdvancedPluginRenderer, DepthIsTheNegatedHitDistanceAlongTheRawDirection) {
  // The raw direction (0, 3, 4) has length 5, so the depth is -(2.5 x 5) = -12.5. A unit direction
  // would not show whether the length is taken into account.
  EmptySceneRenderer r(8, 8);
  for (int hitType : {0, 1, 2}) {
    LumoContext rc;
    Writer w;
    rc.channelWriter = &w;
    rc.hitType = hitType;
    rc.hitDistance = 2.5;
    rc.rawDirection = Vector(0.0f, 3.0f, 4.0f);
    r.setDefaultRenderChannels(rc);
    ASSERT_EQ(w.floats.size(), 1u) << hitType;
    EXPECT_EQ(w.floats[0].first, 117);
    EXPECT_FLOAT_EQ(w.floats[0].second, -12.5f);
  }
}

TEST(AdvancedPluginRenderer, AbortAfterTheThirdBucketStillEndsTheSequence) {
  RecordingRenderer r;
  Aborting progress;
  r.progress = &progress;
  r.render();
  // The number is a range because four threads work at once: buckets already under way when the
  // abort arrives may still be delivered. Fewer than all 12 shows that the abort took effect.
  EXPECT_GE(r.recorder.done.size(), 3u);
  EXPECT_LT(r.recorder.done.size(), 12u);
  EXPECT_EQ(r.log.back(), "endSequence");
}

TEST(AdvancedPluginRenderer, ExportSceneIsTrueOnlyForAWrittenFile) {
  EmptySceneRenderer r(8, 8);
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char dir[] = "/tmp/lumo_export_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string good = std::string(dir) + "/scene.xml";
  EXPECT_TRUE(r.exportScene(good.c_str()));
  std::ifstream in(good);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "<?xml version=\"1.0\"?>");
  // The parent directory does not exist, so the file cannot be created and the answer must be
  // false.
  EXPECT_FALSE(r.exportScene((std::string(dir) + "/missing/scene.xml").c_str()));
  std::remove(good.c_str());
  // rmdir succeeds only on an empty directory, so this also catches a stray file from either
  // export.
  EXPECT_EQ(rmdir(dir), 0); // nothing else was left behind
}

TEST(AdvancedPluginRenderer, FrameWithoutASizeTakesTheOutputOptions) {
  class OptionsRenderer : public EmptySceneRenderer {
  public:
    // The zero size goes into the frame data through setupFrameData, which makes the renderer fall
    // back to the 20 x 10 of the sequence data.
    OptionsRenderer() : EmptySceneRenderer(0, 0) {}
    void setupSequenceData(SequenceData *sd) override {
      EmptySceneRenderer::setupSequenceData(sd);
      sd->width = 20;
      sd->height = 10;
    }
  } r;
  r.render();
  EXPECT_EQ(r.vfb->getWidth(), 20);
  EXPECT_EQ(r.vfb->getHeight(), 10);
  // The size that was chosen is also written back to the frame data, not just used for the frame
  // buffer.
  EXPECT_EQ(r.getFrame()->img_width, 20);
  EXPECT_EQ(r.getFrame()->img_height, 10);
}

namespace {

// Lines written from any thread.
class LockedLines : public TmkLumoCore::SimplifiedProgressCallback {
public:
  void WriteLine(const char *text) override {
    // The failure may be reported from the worker thread. The text is copied into a string, so the
    // pointer need only be valid during the call.
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(text);
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

// Throws, from the worker thread's sequence, what `kind` names.
class ThrowingRenderer : public EmptySceneRenderer {
public:
  explicit ThrowingRenderer(int k) : EmptySceneRenderer(8, 8), kind(k) {}
  // Covers a C string, a std::exception and a value that is neither; the first two carry their own
  // text into the report, the last gives "unknown failure". The base is not called, so
  // "renderImage" never enters the log.
  int renderImage(LumoImageData *) override {
    if (kind == 0) throw "Memory allocation failure; 96 bytes requested";
    if (kind == 1) throw std::runtime_error("the scene broke");
    throw 7;
  }
  int kind;
};

} // namespace

// Whatever escapes the sequence on the worker thread is reported as the
// render's failure, and the render still ends.
TEST(AdvancedPluginRenderer, AFailureEscapingTheSequenceIsReportedAndTheRenderEnds) {
  const char *wants[] = {"render: Memory allocation failure; 96 bytes requested", "render: the scene broke",
                         "render: unknown failure"};
  for (int kind = 0; kind < 3; ++kind) {
    ThrowingRenderer r(kind);
    LockedLines lines;
    r.progress = &lines;
    r.render();
    EXPECT_EQ(r.hasFailed(), 1) << kind;
    EXPECT_EQ(lines.lines, std::vector<std::string>{wants[kind]}) << kind;
    // The exception unwinds past the remaining steps, so endFrame and endSequence are missing here
    // although render() returns.
    EXPECT_EQ(r.log, (std::vector<std::string>{"beginSequence", "beginFrame 0"})) << kind;
  }
}

// An image too large for memory fails with the reason and the sequence ends
// as failed: the frame buffer refuses it before any bucket.
TEST(AdvancedPluginRenderer, AnImageTooLargeForMemoryFailsItsSequence) {
  // That is 10^10 pixels, more than a 32-bit count can hold.
  EmptySceneRenderer r(100000, 100000);
  LockedLines lines;
  r.progress = &lines;
  r.render();
  EXPECT_EQ(r.hasFailed(), 1);
  EXPECT_EQ(lines.lines,
            std::vector<std::string>{"frame buffer: not enough memory for an image of 100000 x 100000 pixels"});
  // This failure is returned and not thrown, so unlike an escaping exception it still passes
  // through endFrame and endSequence.
  EXPECT_EQ(r.log,
            (std::vector<std::string>{"beginSequence", "beginFrame 0", "renderImage", "endFrame", "endSequence"}));
  EXPECT_EQ(r.vfb->getWidth(), 0);
}

namespace {

// The source takes no arguments, so the pump finds the renderer it should release through this
// global. It must be set before render() and stay valid until render() returns.
render_wait::ReleaseAwaitingRenderer *thePumpTarget = nullptr;
std::atomic<int> thePumpSourceCalls{0};
std::thread::id thePumpThread;

TmkLumoCore::RenderEventPump CountingPumpSource() {
  thePumpSourceCalls++;
  return [] {
    thePumpThread = std::this_thread::get_id();
    thePumpTarget->released.store(true);
  };
}

} // namespace

// The sequence spins until `released` is set, and only the pump sets it. Should render() stop
// running the pump while it waits, this test would hang rather than fail.
TEST(AdvancedPluginRenderer, RenderRunsTheInstalledPumpOnTheWaitingThreadUntilTheSequenceEnds) {
  TmkLumoCore::setRenderEventPumpSource(CountingPumpSource);
  thePumpSourceCalls = 0;
  {
    render_wait::ReleaseAwaitingRenderer r;
    thePumpTarget = &r;
    r.render();
    EXPECT_TRUE(r.released.load());
  }
  thePumpTarget = nullptr;
  // The source is installed for the whole process, so it is removed again; otherwise a later
  // render would run a pump whose target is null.
  TmkLumoCore::setRenderEventPumpSource(nullptr);
  // The source is asked once per render, however often the pump it returned is run.
  EXPECT_EQ(thePumpSourceCalls.load(), 1);
  EXPECT_EQ(thePumpThread, std::this_thread::get_id());
}
