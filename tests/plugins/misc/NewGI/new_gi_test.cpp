// The NewGI engine: its library and sequence hook, the light-tracing buffer
// and the frame loop's pins, renders against analytic truths (a diffuse
// sphere under a white environment, a point light over a Lambert plane
// against the core's own bucket render) and the environment dome.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lumo/lumo_vfb.h"
#include "lumo/render_channel.h"
#include "lumo/sequence_environment.h"
#include "lumo/shading/engine_services.h"
#include "plugins/misc/NewGI/new_gi_engine.h"
#include "plugins/sdk/lib_desc.h"
#include "tests/support/fake_renderer.h"
#include "tests/support/lit_plane_scene.h"

namespace {

using namespace LUtils;
using LumoNewGI::LTBuffer;
using LumoNewGI::NewGIEngine;
using LumoNewGI::NewGIRenderer;
using LumoNewGI::SplatBuffer;

std::string giLibrary(const char *name) { return LumoTest::inBuild(LUMO_PLUGIN_DIR) + "/lumo_" + name + ".so"; }

// --- The library and the sequence hook.

TEST(NewGILibrary, OneSettingsTypeWithoutParameters) {
  LumoPluginHost host;
  PluginManager *manager = newDefaultPluginManager();
  PluginLibDesc *lib = manager->loadLibrary(giLibrary("NewGI").c_str(), &host, nullptr);
  ASSERT_NE(lib, nullptr);
  EXPECT_STREQ(lib->getName(), "Settings");
  EXPECT_STREQ(lib->getDescription(), "Settings for Lumo");
  Plugin *p = manager->newPlugin("NewGI", nullptr, 0);
  ASSERT_NE(p, nullptr);
  PluginDesc *d = p->getPluginDesc();
  EXPECT_EQ(d->getPluginID(), 2007062701u);
  EXPECT_EQ(d->getPluginID(), 0x77A158ADu);
  for (uint64_t id : {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) EXPECT_TRUE(d->supportsInterface(id)) << id;
  for (uint64_t id : {EXT_LIGHT, EXT_BSDF, EXT_GI_ENGINE_SETTINGS}) EXPECT_FALSE(d->supportsInterface(id)) << id;
  auto *lp = static_cast<LumoPluginInterface *>(p->newInterface(EXT_LUMO_PLUGIN));
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(lp->getParameterList() ? lp->getParameterList()->getNumParams() : 0, 0);
  EXPECT_NE(p->newInterface(EXT_RENDER_SETTINGS), nullptr);
  manager->deleteAll();
  manager->unloadAll(&host);
  deleteDefaultPluginManager(manager);
}

struct FakeHost : EngineHostInterface {
  int getMode() override { return 0; }
  PluginManager *getPluginManager() override { return manager; }
  PluginManager *manager = nullptr;
};

// A NewGI engine built from the static parts, with the descriptor of a test type.
struct EngineDesc : LumoSDK::UserPluginDesc<NewGIEngine> {
  EngineDesc() : UserPluginDesc("NewGI", 2007062701, nullptr, {EXT_RENDER_SETTINGS, EXT_LUMO_PLUGIN}) {}
};

TEST(NewGIEngine, SequenceHookSetsTheFlagAndInstallsTheRenderer) {
  EngineDesc desc;
  for (bool withHost : {true, false}) {
    std::unique_ptr<Plugin> p(desc.newPlugin(nullptr));
    auto &engine = *static_cast<NewGIEngine *>(p.get());
    LumoSequenceData sd;
    FakeHost host;
    host.manager = reinterpret_cast<PluginManager *>(&host);
    if (withHost) sd.addInterface(&host, 0);
    engine.getRenderer().pluginManager = reinterpret_cast<PluginManager *>(&sd);
    static_cast<RenderSettingsInterface &>(engine).setupSequenceData(&sd);
    EXPECT_EQ(sd.engineFlag, 1);
    EXPECT_EQ(sd.globalLightManager, &engine.getRenderer());
    EXPECT_EQ(engine.getRenderer().pluginManager, withHost ? host.manager : nullptr) << withHost;
    if (withHost) sd.removeInterface(&host);
  }
}

TEST(NewGIRenderer, AnswersTheCoresLightQueriesWithConstants) {
  NewGIRenderer r;
  LumoContext rc;
  struct NoBRDF : BRDFSampler {
    Color getDiffuseColor(Color &) override { return Color(0.0f); }
    Color getLightMult(Color &) override { return Color(0.0f); }
    Color eval(const LumoContext &, const Vector &, Color &, Color &, float, int) override { return Color(1.0f); }
  } brdf;
  EXPECT_EQ(r.evalLight(rc, brdf), Color(0.0f));
  EXPECT_EQ(r.evalDiffuse(rc), Color(1.0f / 255.0f));
  EXPECT_EQ(r.isGatheringPoint(rc), 0);
  EXPECT_EQ(r.getRayContribution(rc), Color(1.0f));
}

// --- The path generator against a reference written from its definition.

TEST(PathRandom, DrawsTheValuesOfTheReference) {
  for (int seed : {0, 7, -3, INT_MAX, INT_MIN}) {
    const std::string cmd =
        std::string(PYTHON_EXE) + " " + LumoTest::inBuild(PATH_RANDOM_REFERENCE) + " " + std::to_string(seed) + " 6";
    FILE *pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<double> expected;
    double v;
    while (std::fscanf(pipe, "%lf", &v) == 1) expected.push_back(v);
    EXPECT_EQ(pclose(pipe), 0);
    ASSERT_EQ(expected.size(), 6u) << seed;
    LumoNewGI::PathRandom random;
    random.seed(seed);
    for (double e : expected) {
      const float u = random.next();
      EXPECT_NEAR(u, e, 1e-6) << seed;
      EXPECT_GE(u, 0.0f);
      EXPECT_LT(u, 1.0f);
    }
  }
}

// --- The light-tracing buffer.

TEST(LTBuffer, NormalisationAndEstimate) {
  const float fov = 1.2f;
  LTBuffer b(4, 3, fov);
  const double t = 2.0 * std::tan(0.5 * double(fov));
  // Square pixels: the image plane is t wide and 3 t / 4 high.
  EXPECT_NEAR(b.normalisation, 4.0 * 3.0 * 2.0 * M_PI / (t * t * 3.0 / 4.0), 1e-9);
  EXPECT_EQ(b.pixelColor(5), Color(0.0f)) << "nothing yet";
  b.lightSum[5] = Color(2.0f);
  b.lightPathCount = 8;
  b.eye[5].sum = Color(3.0f);
  b.eye[5].count = 2;
  EXPECT_NEAR(b.pixelColor(5).r, 2.0 * b.normalisation / 8.0 + 1.5, 1e-4);
}

TEST(SplatBuffer, SplatsOutsideTheImageAreDropped) {
  struct Case {
    float x, y;
    int pixel; // -1: dropped
  };
  const Case cases[] = {{0.0f, 0.0f, 0},  {3.99f, 2.99f, 11}, {1.5f, 1.5f, 5},    {-0.5f, 0.0f, -1}, {-1e-3f, 2.0f, -1},
                        {4.0f, 0.0f, -1}, {0.0f, 3.0f, -1},   {1.0f, -0.25f, -1}, {NAN, 1.0f, -1},   {1e30f, 1.0f, -1}};
  for (const Case &c : cases) {
    LTBuffer b(4, 3, 1.0f);
    SpinCriticalSection lock;
    SplatBuffer s(&b, &lock);
    s.add(c.x, c.y, Color(1.0f), 1.0f);
    s.flush();
    EXPECT_EQ(s.pending(), 0);
    float total = 0.0f;
    for (int i = 0; i < 12; ++i) {
      total += b.lightSum[size_t(i)].r;
      if (i == c.pixel) {
        EXPECT_EQ(b.lightSum[size_t(i)].r, 1.0f) << c.x << "," << c.y;
      }
    }
    EXPECT_EQ(total, c.pixel < 0 ? 0.0f : 1.0f) << c.x << "," << c.y;
  }
}

TEST(SplatBuffer, FlushesByItselfWhenFull) {
  LTBuffer b(2, 1, 1.0f);
  SpinCriticalSection lock;
  SplatBuffer s(&b, &lock);
  for (int i = 0; i < SplatBuffer::capacity; ++i) s.add(1.0f, 0.0f, Color(1.0f), 1.0f);
  EXPECT_EQ(b.lightSum[1].r, 0.0f);
  s.add(0.0f, 0.0f, Color(1.0f), 1.0f);
  EXPECT_EQ(b.lightSum[1].r, float(SplatBuffer::capacity));
  EXPECT_EQ(s.pending(), 1);
}

// --- The frame loop's counts.

TEST(NewGIFrameLoop, SampleCountsAndPixelsStayInRangeForLargeImages) {
  // 3300 x 3300 x 200 samples overflow 32 bits.
  const int64_t s = NewGIRenderer::samplesPerWorker(3300, 3300, 200);
  EXPECT_EQ(s, int64_t(3300) * 3300 * 200);
  EXPECT_EQ(NewGIRenderer::progressTotal(s), INT_MAX);
  EXPECT_EQ(NewGIRenderer::progressTotal(40), 40);
  EXPECT_EQ(NewGIRenderer::samplesPerWorker(0, 5, 200), 0);
  for (int n : {1, 12, INT_MAX, INT_MIN, -1, -13}) {
    const int p = NewGIRenderer::pixelOfCount(n, 12);
    EXPECT_GE(p, 0) << n;
    EXPECT_LT(p, 12) << n;
  }
  EXPECT_EQ(NewGIRenderer::pixelOfCount(1, 12), 1) << "the first sample goes to pixel 1";
  EXPECT_EQ(NewGIRenderer::pixelOfCount(12, 12), 0);
}

// Records what the frame loop writes.
class PixelRecorder : public RegionDoneCallback {
public:
  void fillRect(const Color &c, int, int x0, int y0, int, int) override {
    std::lock_guard<std::mutex> lock(mutex);
    count++;
    if (keep) writes.push_back({x0, y0, c});
  }
  void updateRect(int, int, int, int) override {
    std::lock_guard<std::mutex> lock(mutex);
    updates++;
  }
  struct Write {
    int x, y;
    Color c;
  };
  std::mutex mutex;
  std::vector<Write> writes;
  // Large frames are counted only.
  bool keep = true;
  int64_t count = 0;
  int updates = 0;
};

// An environment record of one background colour.
struct BackgroundRecord : SequenceDataBgMap {
  explicit BackgroundRecord(const Color &c) { slots[Background].color = c; }
  Color computeEnvironment(const LumoContext &) const override { return slots[Background].color; }
};

const char *const kNoLightManagerWarning = "Warning: Cannot obtain a photon light manager, the rendering will fail!\n";

// A renderer that is only records: a white background, but no ray server,
// no engine host and no photon light manager.
struct BareFrame {
  LumoTest::FakeRenderer fake{2};
  PixelRecorder out;
  render_fixtures::RecordingProgress progress;
  BackgroundRecord white{Color(1.0f)};
  NewGIRenderer gi;
  BareFrame(int w, int h) {
    fake.sd.imageOutput = &out;
    fake.sd.progress = &progress;
    fake.sd.addInterface(&white, 0);
    fake.fd.img_width = w;
    fake.fd.img_height = h;
    fake.fd.fov = 1.0f;
  }
  ~BareFrame() { fake.sd.removeInterface(&white); }
  void render(int frames = 1) {
    gi.renderBegin(&fake);
    testing::internal::CaptureStdout();
    for (int f = 0; f < frames; ++f) gi.imageBegin(&fake);
    printed = testing::internal::GetCapturedStdout();
    gi.renderEnd(&fake);
  }
  std::string printed;
};

TEST(NewGIFrameLoop, WithoutEngineHostTheFrameRendersWithoutLightsOrDome) {
  BareFrame f(4, 3);
  f.fake.sd.threadCount = 1;
  f.gi.samplesPerPixel = 2;
  f.render();
  EXPECT_EQ(f.printed, kNoLightManagerWarning);
  EXPECT_TRUE(f.gi.lights.empty());
  EXPECT_EQ(f.gi.dome, nullptr);
  ASSERT_FALSE(f.out.writes.empty());
  EXPECT_EQ(f.out.writes[0].x, 1) << "the first sample goes to pixel 1";
  EXPECT_EQ(f.out.writes[0].y, 0);
  // 12 pixels x 2 samples, then the final pass over every pixel.
  EXPECT_EQ(int(f.out.writes.size()), 24 + 12);
  EXPECT_EQ(f.progress.total.load(), 24);
  EXPECT_EQ(f.progress.title, "Rendering image");
  EXPECT_GE(f.out.updates, 2);
}

TEST(NewGIFrameLoop, EachFrameTellsTheCoreAndEveryWriteGoesThroughThePixelTransform) {
  struct Notification : EngineNotification {
    void notify() override { calls++; }
    int calls = 0;
  } notification;
  // Writes its pixel's coordinates, so each write shows what it was given.
  struct Coordinates : PixelColorTransform {
    Color transform(const Color &, double x, double y) override { return Color(float(x), float(y), 7.0f); }
  } coordinates;
  EngineServices services;
  services.notification = &notification;
  services.colorTransform = &coordinates;
  BareFrame f(3, 2);
  f.fake.sd.engineServices = &services;
  f.gi.samplesPerPixel = 1;
  f.render(2);
  EXPECT_EQ(notification.calls, 2);
  EXPECT_EQ(services.maxTraceDepth, 100);
  EXPECT_EQ(services.progressive, 1);
  EXPECT_EQ(services.ownImageLoop, 1);
  EXPECT_EQ(services.bucketOutput, 0);
  ASSERT_EQ(int(f.out.writes.size()), 2 * (12 + 6));
  for (const PixelRecorder::Write &w : f.out.writes)
    EXPECT_EQ(w.c, Color(float(w.x), float(w.y), 7.0f)) << w.x << "," << w.y;
}

TEST(NewGIFrameLoop, ACounterNearTheTopOfTheIntRangeKeepsPixelsInRange) {
  BareFrame f(5, 3);
  f.gi.samplesPerPixel = 3;
  f.gi.counterStart = INT_MAX - 7;
  f.render();
  ASSERT_EQ(int(f.out.writes.size()), 2 * 45 + 15);
  for (const PixelRecorder::Write &w : f.out.writes) {
    EXPECT_TRUE(w.x >= 0 && w.x < 5 && w.y >= 0 && w.y < 3) << w.x << "," << w.y;
  }
}

TEST(NewGIFrameLoop, AnAbortEndsEveryWorkerAtItsFirstCheckAndTheFinalPassStillRuns) {
  BareFrame f(40, 30);
  f.progress.abortNow = true;
  f.render();
  // Each worker checks at its first sample: two samples, then all pixels.
  EXPECT_EQ(int(f.out.writes.size()), 2 + 1200);
  EXPECT_EQ(f.progress.total.load(), 40 * 30 * 200);
}

TEST(NewGIFrameLoop, AFrameOfOverTenMegapixelsAbortedAtItsFirstCheckStillRendersSamples) {
  // 3300 x 3300 x 200 samples per worker are more than an int holds.
  BareFrame f(3300, 3300);
  f.out.keep = false;
  f.progress.abortNow = true;
  f.render();
  EXPECT_EQ(f.progress.total.load(), INT_MAX);
  ASSERT_NE(f.gi.buffer, nullptr);
  int64_t samples = 0;
  for (const LTBuffer::Eye &e : f.gi.buffer->eye) samples += e.count;
  EXPECT_EQ(samples, 2) << "one sample on each worker";
  EXPECT_EQ(f.out.count, 2 + int64_t(3300) * 3300) << "and the final pass";
}

// --- Joins of synthetic paths (no scene: every segment is clear).

TEST(NewGIConnection, PathsOfMoreThanSixteenEdgesWeighNothing) {
  NewGIRenderer gi;
  auto eye = std::make_unique<LumoNewGI::SubPath>();
  auto light = std::make_unique<LumoNewGI::SubPath>();
  for (int k = 0; k < 20; ++k) {
    eye->v[k].position = Vector(0.0f, 0.0f, -float(k));
    light->v[k].position = Vector(1.0f, 0.0f, -float(k));
  }
  eye->count = light->count = 20;
  EXPECT_EQ(gi.misWeight(*eye, *light, 10, 8, 16, nullptr, false), 0.0) << "17 edges";
  EXPECT_EQ(gi.misWeight(*eye, *light, 16, 2, 16, nullptr, false), 0.0);
  EXPECT_GT(gi.misWeight(*eye, *light, 9, 8, 16, nullptr, false), 0.0) << "16 edges";
}

TEST(NewGIConnection, FaintEnvironmentContributionsAreDropped) {
  struct Case {
    float colour;
    float expected;
  };
  for (const Case &c : {Case{5e-7f, 0.0f}, Case{2e-6f, 2e-6f}, Case{0.5f, 0.5f}}) {
    NewGIRenderer gi;
    LTBuffer buffer(2, 2, 1.0f);
    SpinCriticalSection lock;
    SplatBuffer splats(&buffer, &lock);
    auto eye = std::make_unique<LumoNewGI::SubPath>();
    auto light = std::make_unique<LumoNewGI::SubPath>();
    eye->v[1].flags = LumoNewGI::GIVertex::environment;
    eye->v[1].position = Vector(0.0f, 0.0f, -1e6f);
    eye->v[1].colour = Color(c.colour);
    eye->count = 2;
    light->v[0].position = Vector(0.0f, 5.0f, 0.0f);
    light->v[0].colour = Color(1.0f);
    light->count = 1;
    LumoContext rc;
    EXPECT_EQ(gi.connectPaths(rc, *eye, *light, splats, 16).r, c.expected) << c.colour;
    // Without a light path the environment counts as it is.
    light->count = 0;
    EXPECT_EQ(gi.connectPaths(rc, *eye, *light, splats, 16).r, c.colour) << c.colour;
  }
}

// The renderer's camera: the frame's pinhole (fov 1) over 4 x 4 pixels.
void fourByFourPinhole(NewGIRenderer &gi, LumoTest::FakeRenderer &fake) {
  fake.fd.img_width = fake.fd.img_height = 4;
  fake.fd.fov = 1.0f;
  gi.camera.setup(&fake.sd, &fake.fd);
  gi.width = gi.height = 4;
}

TEST(NewGIConnection, AnEmitterWhoseWeightIsNotFiniteAddsNothing) {
  // The eye path: the camera, then vertices `spacing` apart in x just in
  // front of it, the last an emitter. Spaced 1e-9 apart, the densities of
  // the walk's own split overflow: its weight is inf / inf.
  struct Case {
    float spacing;
    bool finite;
  };
  for (const Case &c : {Case{0.1f, true}, Case{1e-9f, false}}) {
    NewGIRenderer gi;
    LumoTest::FakeRenderer fake;
    fourByFourPinhole(gi, fake);
    LTBuffer buffer(4, 4, 1.0f);
    SpinCriticalSection lock;
    SplatBuffer splats(&buffer, &lock);
    auto eye = std::make_unique<LumoNewGI::SubPath>();
    auto light = std::make_unique<LumoNewGI::SubPath>();
    const int n = 8;
    for (int k = 1; k < n; ++k) {
      eye->v[k].position = Vector(float(k) * c.spacing, 0.0f, -1e-3f);
      eye->v[k].normal = Vector(1.0f, 0.0f, 0.0f);
      eye->v[k].density = 1e16f;
    }
    eye->v[n - 1].flags = LumoNewGI::GIVertex::emitter;
    eye->v[n - 1].colour = Color(1.0f);
    eye->count = n;
    light->v[0].position = Vector(0.0f, 5.0f, 0.0f);
    light->count = 1;
    const double w = gi.misWeight(*eye, *light, n, 0, 16, nullptr, false);
    EXPECT_EQ(std::isfinite(w), c.finite) << w;
    if (c.finite) {
      EXPECT_GT(w, 1e-3) << "the emitter counts";
    }
    LumoContext rc;
    EXPECT_EQ(gi.connectPaths(rc, *eye, *light, splats, 16), Color(c.finite ? float(w) : 0.0f)) << c.spacing;
  }
}

// A lobe about the mirror direction of the ray that reached the point (a
// floor keeps it above zero), or nothing at all for a delta vertex, which
// only its walk's one direction leaves.
class MirrorLobe : public BRDFSampler {
public:
  explicit MirrorLobe(bool delta) : delta(delta) {}
  Color getDiffuseColor(Color &) override { return Color(0.0f); }
  Color getLightMult(Color &) override { return Color(0.0f); }
  Color eval(const LumoContext &rc, const Vector &dir, Color &, Color &, float, int) override {
    if (delta) return Color(0.0f);
    const Vector &d = rc.unitDirection;
    const Vector mirror = d - rc.normal * (2.0f * dotf(d, rc.normal));
    return Color(0.01f + 3.0f * std::pow(std::max(0.0f, dotf(mirror, dir)), 20.0f));
  }
  bool delta;
};

// An emitter whose area and direction densities are those of a square of
// side 2 with a cosine lobe about its normal.
class CosineSquare : public LightInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  Color sampleIllumination(LumoContext &, BRDFSampler &, IrradSample *) override { return Color(0.0f); }
  void getEmissionPdf(LumoContext &rc, float &area, float &direction) override {
    area = 0.25f;
    direction = 2.0f * std::fabs(dotf(normal, rc.unitDirection));
  }
  Vector normal{0.0f, -1.0f, 0.0f};
};

TEST(NewGIConnection, TheWeightsOfEveryWayToMakeAPathSumToOne) {
  // The path camera, x1, x2, light split between the two walks in each of
  // the four ways: each walk's vertices hold the ray that reached them in
  // that walk, so a vertex's lobe faces one way for the eye walk and the
  // other for the light walk. The lobes line up along the path, so the
  // light walk's splits count. The weights must sum to 1 over the splits
  // that can make the path (they summed to 2 when a light vertex's lobe was
  // asked for the direction back toward where its own walk came from); a
  // split that joins at a delta vertex weighs nothing.
  const Vector p[4] = {Vector(0.0f, 0.0f, 0.0f), Vector(0.1f, 0.0f, -2.0f), Vector(0.6f, 0.15f, -1.35f),
                       Vector(0.53f, 0.46f, -0.62f)};
  const Vector n[4] = {Vector(0.0f, 0.0f, 0.0f), normalize(Vector(0.3f, 0.1f, 1.0f)),
                       normalize(Vector(-1.0f, 0.3f, 0.2f)), normalize(Vector(0.09f, -0.39f, -0.92f))};
  struct Case {
    const char *what;
    bool deltaAtX1;
  };
  for (const Case &c : {Case{"glossy lobes", false}, Case{"a delta vertex at x1", true}}) {
    NewGIRenderer gi;
    LumoTest::FakeRenderer fake;
    fourByFourPinhole(gi, fake);
    CosineSquare light;
    light.normal = n[3];
    gi.lights = {&light};
    MirrorLobe lobe(false), glass(true);
    double sum = 0.0;
    for (int s = 1; s <= 4; ++s) {
      const int t = 4 - s;
      auto eye = std::make_unique<LumoNewGI::SubPath>();
      auto lp = std::make_unique<LumoNewGI::SubPath>();
      LumoContext contexts[4];
      for (int k = 0; k < 4; ++k) {
        const bool onEye = k < s;
        LumoNewGI::GIVertex &v = onEye ? eye->v[k] : lp->v[3 - k];
        v.position = p[k];
        v.normal = n[k];
        if (k == 0) continue;
        // The ray that reached the vertex in its own walk.
        LumoContext &rc = contexts[k];
        rc.normal = n[k];
        rc.setDirection(onEye ? p[k] - p[k - 1] : p[k] - p[k + 1 < 4 ? k + 1 : k]);
        v.hitContext = &rc;
        if (k < 3) {
          v.pathBrdf = c.deltaAtX1 && k == 1 ? &glass : &lobe;
          v.delta = c.deltaAtX1 && k == 1;
        } else {
          // The light: the eye walk found it, or the light walk left it
          // toward x2.
          v.light = &light;
          if (onEye) v.flags = LumoNewGI::GIVertex::emitter;
          else rc.setDirection(p[2] - p[3]);
        }
      }
      eye->count = s;
      lp->count = t;
      const double w = gi.misWeight(*eye, *lp, s, t, 16, &light, false);
      const bool joinsAtDelta = c.deltaAtX1 && (s == 1 || s == 2);
      if (joinsAtDelta) {
        EXPECT_EQ(w, 0.0) << c.what << ", s = " << s;
      }
      sum += w;
    }
    EXPECT_NEAR(sum, 1.0, 1e-4) << c.what;
  }
}

// --- Renders through the core.

using meshrender::LitNode;
using meshrender::LitNodeDesc;

// A scene of diffuse geometry rendered by the engine: the camera at the
// origin looks down -z.
struct GIScene {
  LitNodeDesc nodeDesc;
  meshrender::MeshScene s;
  Plugin *engine = nullptr;
  std::vector<LitNode *> nodes;
  // frontSequence: the front end's sequence data (with its environment
  // record), else the core's plain one.
  explicit GIScene(std::vector<const char *> libs = {}, bool frontSequence = true) : s(frontSequence) {
    libs.push_back("BRDFDiffuse");
    libs.push_back("NewGI");
    for (const char *lib : libs) EXPECT_NE(s.manager->loadLibrary(giLibrary(lib).c_str(), &s.host, nullptr), nullptr);
    s.manager->registerPluginDesc(&nodeDesc, nullptr);
    engine = s.manager->newPlugin("NewGI", nullptr, 0);
    EXPECT_NE(engine, nullptr);
  }
  ~GIScene() {
    for (LitNode *n : nodes) s.manager->deletePlugin(n);
  }
  NewGIRenderer &gi() { return static_cast<NewGIEngine *>(engine)->getRenderer(); }
  void set(PluginBase *p, LumoPluginParameter *param) {
    s.owned.emplace_back(param);
    meshrender::lumoOf(p)->setParameter(param);
  }
  void addSphere(float radius, const Vector &at, float albedo) {
    Plugin *brdf = s.manager->newPlugin("BRDFDiffuse", nullptr, 0);
    set(brdf, new DefColorParam("color", Color(albedo)));
    Plugin *sphere = s.manager->newPlugin("GeomSphere", nullptr, 0);
    set(sphere, new DefRealParam("radius", radius));
    set(sphere, new DefIntParam("subdivs", 48));
    auto *node = static_cast<LitNode *>(s.manager->newPlugin("TestLitNode", nullptr, 0));
    node->geometry = sphere;
    node->transforms = {Transform(Matrix(1), at)};
    node->bsdf = static_cast<BSDFInterface *>(brdf->newInterface(EXT_BSDF));
    nodes.push_back(node);
  }
  void background(const Color &c) {
    auto *bg = static_cast<SequenceDataBgMap *>(s.sdata->newInterface(EXT_SDATA_BGMAP));
    ASSERT_NE(bg, nullptr);
    bg->slots[SequenceDataBgMap::Background].color = c;
  }
  // Renders `frames` frames of w x h; the red channel of the last.
  std::vector<float> render(int w, int h, float fov, int frames = 1) {
    std::vector<float> red;
    LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
    RegionDoneCallback *out = vfb->newRegionDoneCallback(1);
    s.sdata->imageOutput = out;
    s.sdata->threadCount = 2;
    s.fdata.img_width = w;
    s.fdata.img_height = h;
    s.fdata.fov = fov;
    if (s.renderer.beginSequence(s.sdata)) {
      for (int f = 0; f < frames; ++f) {
        s.fdata.currentFrame = f;
        s.renderer.beginFrame(&s.fdata);
        LumoImageData image;
        EXPECT_EQ(s.renderer.renderImage(&image), 1);
        if (f + 1 == frames) {
          red.clear();
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              Color c(0.0f);
              EXPECT_TRUE(vfb->getPixel(aliasRGBColor, x, y, c));
              red.push_back(c.r);
            }
        }
        lightsByFrame.push_back(int(gi().lights.size()));
        domesByFrame.push_back(int(s.pluginsOfType("LightDome").size()));
        s.renderer.endFrame();
      }
      s.renderer.endSequence();
    }
    vfb->deleteRegionDoneCallback(out);
    deleteDefaultLumoVFB(vfb);
    return red;
  }
  std::vector<int> lightsByFrame, domesByFrame;
};

TEST(NewGIRender, ADiffuseSphereUnderAWhiteEnvironmentReflectsItsAlbedo) {
  // A convex Lambert sphere lit by a uniform environment of radiance 1
  // reflects albedo x 1 everywhere; the eye walks alone find it (no lights).
  GIScene g;
  g.addSphere(1.0f, Vector(0.0f, 0.0f, -4.0f), 0.5f);
  g.s.fdata.background = Color(1.0f);
  g.gi().samplesPerPixel = 100;
  const int w = 9;
  // tan(fov / 2) = 0.25: the sphere (radius 1 at distance 4) spans the
  // middle 4 to 5 pixels of each row and column.
  const std::vector<float> img = g.render(w, w, 2.0f * std::atan(0.25f));
  ASSERT_EQ(int(img.size()), w * w);
  double inside = 0.0;
  int n = 0;
  for (int y = 3; y <= 5; ++y)
    for (int x = 3; x <= 5; ++x) {
      inside += img[size_t(y * w + x)];
      ++n;
      EXPECT_NEAR(img[size_t(y * w + x)], 0.5, 0.05) << x << "," << y;
    }
  EXPECT_NEAR(inside / n, 0.5, 0.5 * 0.03);
  for (int corner : {0, w - 1, w * (w - 1), w * w - 1}) EXPECT_NEAR(img[size_t(corner)], 1.0, 1e-5) << corner;
  EXPECT_EQ(g.lightsByFrame, std::vector<int>{0});
  EXPECT_EQ(g.s.sdata->params.options.gi_dontRenderImage, 0) << "the core's bucket pass is the sequence's again";
}

// Samples a pixel on each worker of the lit-plane renders whose tolerances
// are many times their error at this count (each test says by how much).
constexpr int kLitPlaneSamples = 50;

TEST(NewGIRender, APointLightOverALambertPlaneFallsOffAsTheCubeOfTheCosine) {
  // Irradiance from a point at height h at offset d: h^3 / (h^2 + d^2)^1.5
  // of the foot point's.
  meshrender::LitPlaneScene core;
  const std::vector<float> reference = core.render();
  ASSERT_EQ(int(reference.size()), meshrender::LitPlaneScene::width);

  meshrender::LitPlaneScene scene;
  EXPECT_NE(scene.s.manager->loadLibrary(giLibrary("NewGI").c_str(), &scene.s.host, nullptr), nullptr);
  Plugin *engine = scene.s.manager->newPlugin("NewGI", nullptr, 0);
  ASSERT_NE(engine, nullptr);
  // 50 samples a pixel on each worker: the ratios stay within 0.3 % of the
  // law (0.1 % at 200), a seventh of the tolerance.
  static_cast<NewGIEngine *>(engine)->getRenderer().samplesPerPixel = kLitPlaneSamples;
  const std::vector<float> row = scene.render();
  ASSERT_EQ(int(row.size()), meshrender::LitPlaneScene::width);
  const float h = meshrender::LitPlaneScene::height;
  const int foot = 100, step = meshrender::LitPlaneScene::step;
  EXPECT_NEAR(row[foot], reference[foot], 0.02 * reference[foot]) << "the core's bucket render";
  for (int offset : {step / 2, step, 3 * step / 2}) {
    const double d = 2.0 * offset / step;
    const double expected = h * h * h / std::pow(h * h + d * d, 1.5);
    for (int px : {foot - offset, foot + offset})
      EXPECT_NEAR(row[size_t(px)] / row[foot], expected, 0.02 * expected) << "offset " << d << " at " << px;
  }
}

// The mean red of the 7 x 7 pixels about the middle of a w x h render of
// the lit plane (tan(fov / 2) = 1 / 2), by the whole engine or by its
// light-tracing image alone.
double litPlaneMiddle(int w, int h, bool lightTracingOnly) {
  meshrender::LitPlaneScene scene;
  EXPECT_NE(scene.s.manager->loadLibrary(giLibrary("NewGI").c_str(), &scene.s.host, nullptr), nullptr);
  Plugin *engine = scene.s.manager->newPlugin("NewGI", nullptr, 0);
  if (!engine) return 0.0;
  static_cast<NewGIEngine *>(engine)->getRenderer().samplesPerPixel = kLitPlaneSamples;
  static_cast<NewGIEngine *>(engine)->getRenderer().lightTracingOnly = lightTracingOnly;
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *out = vfb->newRegionDoneCallback(1);
  meshrender::MeshScene &s = scene.s;
  s.sdata->imageOutput = out;
  s.sdata->threadCount = 2;
  s.fdata.img_width = w;
  s.fdata.img_height = h;
  s.fdata.fov = 2.0f * std::atan(0.5f);
  double sum = 0.0;
  if (s.begin() == 1) {
    LumoImageData image;
    EXPECT_EQ(s.renderer.renderImage(&image), 1);
    s.end();
    for (int y = h / 2 - 3; y <= h / 2 + 3; ++y)
      for (int x = w / 2 - 3; x <= w / 2 + 3; ++x) {
        Color c(0.0f);
        EXPECT_TRUE(vfb->getPixel(aliasRGBColor, x, y, c));
        sum += c.r;
      }
  }
  vfb->deleteRegionDoneCallback(out);
  deleteDefaultLumoVFB(vfb);
  return sum / 49.0;
}

TEST(NewGIRender, TheLightTracingImageOfAWideFrameIsAsBrightAsTheDirectEstimate) {
  // The white plane below the light of intensity 1 at height h seen through
  // a frame twice as wide as high: h / d^3 at distance d, in closed form (the
  // core's render agrees at the foot point). A normalisation by W x H in
  // place of W^2 would darken the light-tracing image by H / W. At 50
  // samples a pixel the whole image and the light-tracing image each come
  // within 0.2 % of the closed form (as at 400); with that normalisation
  // they come out at 0.87 and 0.52 of it.
  meshrender::LitPlaneScene core;
  const std::vector<float> reference = core.render();
  ASSERT_EQ(int(reference.size()), meshrender::LitPlaneScene::width);
  const int w = 21, h = 11;
  // tan(fov / 2) = 1 / 2: the frame is one depth wide on the plane.
  const double pixel = meshrender::LitPlaneScene::depth / w, lh = meshrender::LitPlaneScene::height;
  EXPECT_NEAR(reference[100], 1.0 / (lh * lh), 0.01 / (lh * lh)) << "the core's render";
  double expected = 0.0;
  for (int y = h / 2 - 3; y <= h / 2 + 3; ++y)
    for (int x = w / 2 - 3; x <= w / 2 + 3; ++x) {
      const double gx = (x + 0.5 - 0.5 * w) * pixel, gy = (0.5 * h - y - 0.5) * pixel;
      expected += lh / std::pow(lh * lh + gx * gx + gy * gy, 1.5) / 49.0;
    }
  const double whole = litPlaneMiddle(w, h, false);
  EXPECT_NEAR(whole, expected, 0.02 * expected);
  EXPECT_NEAR(litPlaneMiddle(w, h, true), expected, 0.05 * expected);
}

TEST(NewGIRender, APlaneUnderAHemisphereOrASphereDomeMatchesTheCoresRender) {
  // A white Lambert plane facing the dome's axis under a white dome sees a
  // radiance 1 over its whole upper hemisphere: it shows 1, in the core's
  // render as in the engine's, whether the dome is a hemisphere or a sphere.
  for (int spherical : {0, 1}) {
    SCOPED_TRACE(spherical ? "sphere" : "hemisphere");
    meshrender::LitPlaneScene core("LightDome");
    core.setLight(new DefIntParam("dome_spherical", spherical));
    const std::vector<float> reference = core.render();
    meshrender::LitPlaneScene scene("LightDome");
    scene.setLight(new DefIntParam("dome_spherical", spherical));
    EXPECT_NE(scene.s.manager->loadLibrary(giLibrary("NewGI").c_str(), &scene.s.host, nullptr), nullptr);
    Plugin *engine = scene.s.manager->newPlugin("NewGI", nullptr, 0);
    ASSERT_NE(engine, nullptr);
    // Within 0.6 % of the core's mean at 50 samples a pixel (0.1 % at 200).
    static_cast<NewGIEngine *>(engine)->getRenderer().samplesPerPixel = kLitPlaneSamples;
    const std::vector<float> row = scene.render();
    ASSERT_EQ(row.size(), reference.size());
    double sum = 0.0, sumReference = 0.0;
    for (int px = 90; px <= 110; ++px) {
      sum += row[size_t(px)] / 21.0;
      sumReference += reference[size_t(px)] / 21.0;
    }
    EXPECT_NEAR(sumReference, 1.0, 0.03) << "the core's render";
    EXPECT_NEAR(sum, sumReference, 0.05 * sumReference) << "the engine's";
  }
}

TEST(NewGIRender, AnAreaLightMatchesTheCoresRenderBesideIt) {
  // The plane beside a rectangle light: its next-event samples, the eye
  // paths that find the light and the light paths share the image.
  meshrender::LitPlaneScene core("LightRectangle");
  const std::vector<float> reference = core.render();
  meshrender::LitPlaneScene scene("LightRectangle");
  EXPECT_NE(scene.s.manager->loadLibrary(giLibrary("NewGI").c_str(), &scene.s.host, nullptr), nullptr);
  ASSERT_NE(scene.s.manager->newPlugin("NewGI", nullptr, 0), nullptr);
  const std::vector<float> row = scene.render();
  ASSERT_EQ(row.size(), reference.size());
  for (int px : {15, 25, 175, 185}) {
    EXPECT_GT(reference[size_t(px)], 0.0f) << px;
    EXPECT_NEAR(row[size_t(px)], reference[size_t(px)], 0.03 * reference[size_t(px)]) << px;
  }
}

// The lit plane's row with a clear glass ball (index 1.5, radius 0.3) above
// the rectangle light, by the core or by the engine; the mean of the pixels
// 160 to 196, which see the plane through the ball.
double planeThroughGlass(bool newgi) {
  meshrender::LitPlaneScene scene("LightRectangle");
  meshrender::MeshScene &s = scene.s;
  for (const char *lib : {"BRDFGlass", "NewGI"})
    EXPECT_NE(s.manager->loadLibrary(giLibrary(lib).c_str(), &s.host, nullptr), nullptr) << lib;
  if (newgi) {
    Plugin *engine = s.manager->newPlugin("NewGI", nullptr, 0);
    EXPECT_NE(engine, nullptr);
    if (engine) static_cast<NewGIEngine *>(engine)->getRenderer().samplesPerPixel = 100;
  }
  // The options plug-in's material depth (the sequence's own, 2, stops the
  // engine's refraction out of the ball: its first hit is a level deeper).
  s.sdata->params.options.mtl_maxDepth = 5;
  Plugin *glass = s.manager->newPlugin("BRDFGlass", nullptr, 0);
  if (!glass) return 0.0;
  scene.set(glass, new DefRealParam("ior", 1.5f));
  Plugin *ball = s.manager->newPlugin("GeomSphere", nullptr, 0);
  scene.set(ball, new DefRealParam("radius", 0.3f));
  scene.set(ball, new DefIntParam("subdivs", 48));
  LitNode *node = scene.place(ball, Transform(Matrix(1), Vector(0.9f, 0.0f, -1.2f)));
  node->bsdf = static_cast<BSDFInterface *>(glass->newInterface(EXT_BSDF));
  const std::vector<float> row = scene.render();
  if (row.size() != size_t(meshrender::LitPlaneScene::width)) return 0.0;
  double sum = 0.0;
  for (int px = 160; px <= 196; ++px) sum += row[size_t(px)] / 37.0;
  return sum;
}

TEST(NewGIRender, ThePlaneSeenThroughClearGlassMatchesTheCoresRender) {
  // The eye paths refract into the ball and out of it, at two delta
  // vertices, before they meet the plane and join the light. A join at a
  // delta vertex carries nothing, so it may take no share of the path's
  // weight: when the join between the ball's two faces took it, the ball
  // came out black.
  const double reference = planeThroughGlass(false);
  EXPECT_GT(reference, 0.02) << "the core's render";
  EXPECT_NEAR(planeThroughGlass(true), reference, 0.04 * reference) << "the engine's";
}

TEST(NewGIFrameLoop, TheLightManagerWarningComesOnceAFrameWithoutItAndNeverWithIt) {
  BareFrame bare(3, 2);
  bare.gi.samplesPerPixel = 1;
  bare.render(2);
  EXPECT_EQ(bare.printed, std::string(kNoLightManagerWarning) + kNoLightManagerWarning);
  // Both frames still render: 2 workers x 6 samples and the final pass each.
  EXPECT_EQ(int(bare.out.writes.size()), 2 * (12 + 6));

  // The core's sequence offers its light manager.
  GIScene g;
  g.gi().samplesPerPixel = 1;
  testing::internal::CaptureStdout();
  g.render(2, 2, 1.0f, 2);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("Cannot obtain a photon light manager"), std::string::npos) << printed;
}

// --- The environment dome.

Color domeColour(Plugin *dome) {
  auto *lp = static_cast<LumoPluginInterface *>(dome->newInterface(EXT_LUMO_PLUGIN));
  LumoPluginParameter *p = lp ? lp->getParameter("color") : nullptr;
  return p ? p->getColor(0, 0.0) : Color(-1.0f);
}

TEST(NewGIDome, TheBackgroundColourBecomesOneDomeAroundTheScene) {
  struct Case {
    const char *what;
    bool sphere;
    float radius;
    Vector centre;
  };
  const Case cases[] = {{"empty scene", false, 120.0f, Vector(0.0f, 0.0f, 0.0f)},
                        {"a unit sphere", true, 1.2f * std::sqrt(3.0f), Vector(0.0f, 0.0f, -4.0f)}};
  for (const Case &c : cases) {
    GIScene g({"LightDome"});
    if (c.sphere) g.addSphere(1.0f, c.centre, 0.5f);
    g.background(Color(0.0f, 0.0f, 0.001f));
    g.gi().samplesPerPixel = 1;
    g.s.fdata.img_width = g.s.fdata.img_height = 2;
    g.s.sdata->threadCount = 1;
    ASSERT_TRUE(g.s.renderer.beginSequence(g.s.sdata));
    g.s.renderer.beginFrame(&g.s.fdata);
    LumoImageData image;
    g.s.renderer.renderImage(&image);
    EXPECT_TRUE(g.gi().lights.empty()) << c.what << ": not among its own frame's lights";
    std::vector<Plugin *> domes = g.s.pluginsOfType("LightDome");
    ASSERT_EQ(domes.size(), 1u) << c.what;
    const Color colour = domeColour(domes[0]);
    EXPECT_EQ(colour.r, 0.0f);
    EXPECT_EQ(colour.g, 0.0f);
    EXPECT_NEAR(colour.b, 0.0027f, 1e-7f) << c.what;
    auto *lp = static_cast<LumoPluginInterface *>(domes[0]->newInterface(EXT_LUMO_PLUGIN));
    EXPECT_NEAR(lp->getParameter("dome_targetRadius")->getFloat(0, 0.0), c.radius, 1e-3f * c.radius) << c.what;
    const Transform t = lp->getParameter("transform")->getTransform(0, 0.0);
    EXPECT_LT((t.offs - c.centre).length(), 1e-4f) << c.what;
    EXPECT_EQ(lp->getParameter("dome_spherical")->getInt(0, 0.0), 1);
    EXPECT_EQ(lp->getParameter("enabled")->getInt(0, 0.0), 1);
    EXPECT_NEAR(lp->getParameter("shadowBias")->getFloat(0, 0.0), 0.02f, 1e-7f);
    g.s.renderer.endFrame();
    g.s.renderer.endSequence();
    EXPECT_TRUE(g.s.pluginsOfType("LightDome").empty()) << c.what << ": deleted at render end";
    for (DefParamBase *p : g.gi().domeParams.slots) EXPECT_EQ(p, nullptr) << "freed with the dome";
  }
}

TEST(NewGIDome, AThreeFrameSequenceKeepsOneDomeThatLightsTheLaterFrames) {
  GIScene g({"LightDome"});
  g.background(Color(0.2f));
  g.gi().samplesPerPixel = 1;
  g.render(2, 2, 1.0f, 3);
  EXPECT_EQ(g.domesByFrame, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(g.lightsByFrame, (std::vector<int>{0, 1, 1}));
  EXPECT_TRUE(g.s.pluginsOfType("LightDome").empty());
}

TEST(NewGIDome, NoDomeForABlackBackgroundOrWithoutAnEnvironmentRecord) {
  struct Case {
    const char *what;
    bool frontSequence;
    Color background;
    int domes;
  };
  const Case cases[] = {{"black", true, Color(0.0f), 0},
                        {"a NaN channel is not black", true, Color(NAN, 0.0f, 0.0f), 1},
                        {"no environment record", false, Color(1.0f), 0}};
  for (const Case &c : cases) {
    GIScene g({"LightDome"}, c.frontSequence);
    if (c.frontSequence) g.background(c.background);
    g.gi().samplesPerPixel = 1;
    g.render(2, 2, 1.0f, 2);
    EXPECT_EQ(g.domesByFrame, (std::vector<int>{c.domes, c.domes})) << c.what;
  }
}

// A "LightDome" that records what the renderer hands it: the parameter
// names in order, the latest object of each name (read again at every
// frame, so a freed one shows under the address sanitizer) and its hooks.
struct DomeLog {
  std::vector<std::string> names;
  std::map<std::string, LumoPluginParameter *> held;
  int renderBegins = 0, frameBegins = 0, renderEnds = 0, made = 0, deleted = 0;
  bool answersLight = true;
};

class RecordingDome : public LumoPlugin {
public:
  RecordingDome(LumoPluginDesc *d, DomeLog *log) : LumoPlugin(d), log(log), lightPart(this) { log->made++; }
  ~RecordingDome() override { log->deleted++; }
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_LIGHT) return log->answersLight ? &lightPart : nullptr;
    return LumoPlugin::newInterface(id);
  }
  int setParameter(LumoPluginParameter *p) override {
    log->names.push_back(p->getName());
    log->held[p->getName()] = p;
    return 1;
  }
  void renderBegin(LumoRenderer *) override { log->renderBegins++; }
  void frameBegin(LumoRenderer *) override {
    log->frameBegins++;
    for (auto &kv : log->held) EXPECT_STREQ(kv.second->getName(), kv.first.c_str());
  }
  void renderEnd(LumoRenderer *) override { log->renderEnds++; }

private:
  struct LightPart : PluginInterface {
    explicit LightPart(RecordingDome *o) : owner(o) {}
    uint64_t getInterfaceID() override { return EXT_LIGHT; }
    PluginBase *getPlugin() override { return owner->getPlugin(); }
    RecordingDome *owner;
  };
  DomeLog *log;
  LightPart lightPart;
};

struct RecordingDomeDesc : LumoPluginDesc {
  explicit RecordingDomeDesc(DomeLog *log) : log(log) {}
  uint64_t getPluginID() override { return 0x77F29A77; }
  Plugin *newPlugin(PluginHost *) override { return new RecordingDome(this, log); }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN || id == EXT_LIGHT; }
  const char *getName() override { return "LightDome"; }
  DomeLog *log;
};

// The renderer's dome step on its own, frame after frame, over a recording
// dome; the scene's bounds come from the sequence (no ray server).
struct DomeFrames {
  DomeLog log;
  RecordingDomeDesc desc{&log};
  PluginManager *manager = newDefaultPluginManager();
  LumoTest::FakeRenderer fake{1};
  BackgroundRecord background{Color(0.0f, 0.0f, 0.001f)};
  NewGIRenderer gi;
  DomeFrames(const Vector &lo, const Vector &hi) {
    manager->registerPluginDesc(&desc, nullptr);
    fake.sd.addInterface(&background, 0);
    fake.sd.sceneBoundsMin = lo;
    fake.sd.sceneBoundsMax = hi;
    gi.pluginManager = manager;
    gi.sdata = &fake.sd;
  }
  ~DomeFrames() {
    fake.sd.removeInterface(&background);
    manager->deleteAll();
    manager->unregisterPluginDesc(&desc, nullptr);
    deleteDefaultPluginManager(manager);
  }
  void frame() { gi.createEnvironmentLight(&fake); }
};

TEST(NewGIDome, TheParametersReachTheOneDomeInTheirOrderEveryFrame) {
  struct Bounds {
    const char *what;
    Vector lo, hi, centre;
    float inner, outer;
  };
  const float d = std::sqrt(12.0f); // half the diagonal of a 4 x 4 x 4 box
  const Bounds cases[] = {
      {"a point: the empty scene's size about it", Vector(3, 4, 5), Vector(3, 4, 5), Vector(3, 4, 5), 120.0f, 180.0f},
      {"a box", Vector(-1, -2, -3), Vector(3, 2, 1), Vector(1, 0, -1), 1.2f * d, 1.8f * d}};
  // Slots 0 to 9, 11 to 14, 16, then 10 and 15; ints, floats, the colour
  // (background x 2.7) and the transform.
  struct Slot {
    const char *name;
    LumoParameterType type;
    float value;
  };
  for (const Bounds &b : cases) {
    SCOPED_TRACE(b.what);
    const Slot slots[] = {{"photonSubdivs", paramtype_int, 500},
                          {"causticSubdivs", paramtype_int, 1000},
                          {"subdivs", paramtype_int, 8},
                          {"texResolution", paramtype_int, 512},
                          {"invisible", paramtype_int, 0},
                          {"storeWithIrradianceMap", paramtype_int, 0},
                          {"use_dome_tex", paramtype_int, 0},
                          {"dome_spherical", paramtype_int, 1},
                          {"shadows", paramtype_int, 1},
                          {"texAdaptive", paramtype_int, 1},
                          {"dome_targetRadius", paramtype_float, b.inner},
                          {"dome_emitDistance", paramtype_float, b.outer},
                          {"shadowBias", paramtype_float, 0.02f},
                          {"cutoffThreshold", paramtype_float, 0.005f},
                          {"transform", paramtype_transform, 0},
                          {"enabled", paramtype_int, 1},
                          {"color", paramtype_color, 0.0027f}};
    DomeFrames f(b.lo, b.hi);
    std::vector<std::string> order;
    for (const Slot &s : slots) order.push_back(s.name);
    std::map<std::string, LumoPluginParameter *> previous;
    for (int frame = 0; frame < 3; ++frame) {
      f.log.names.clear();
      f.frame();
      EXPECT_EQ(f.log.names, order) << "frame " << frame;
      for (auto &kv : previous) EXPECT_NE(f.log.held[kv.first], kv.second) << "a new object for " << kv.first;
      previous = f.log.held;
    }
    EXPECT_EQ(f.log.made, 1) << "one dome for the sequence";
    EXPECT_EQ(f.log.renderBegins, 1);
    EXPECT_EQ(f.log.frameBegins, 3);
    for (const Slot &s : slots) {
      LumoPluginParameter *p = f.log.held[s.name];
      ASSERT_NE(p, nullptr) << s.name;
      EXPECT_EQ(p->getType(0, 0.0), s.type) << s.name;
      if (s.type == paramtype_int) {
        EXPECT_EQ(p->getInt(0, 0.0), int(s.value)) << s.name;
      }
      if (s.type == paramtype_float) {
        EXPECT_NEAR(p->getFloat(0, 0.0), s.value, 1e-5f * s.value) << s.name;
      }
      if (s.type == paramtype_color) {
        EXPECT_EQ(p->getColor(0, 0.0).r, 0.0f);
        EXPECT_NEAR(p->getColor(0, 0.0).b, s.value, 1e-8f);
      }
      if (s.type == paramtype_transform) {
        const Transform t = p->getTransform(0, 0.0);
        EXPECT_EQ(t.m, Matrix(1));
        EXPECT_LT((t.offs - b.centre).length(), 1e-5f);
      }
    }
    f.gi.renderEnd(&f.fake);
    EXPECT_EQ(f.log.renderEnds, 1);
    EXPECT_EQ(f.log.deleted, 1) << "deleted at render end";
    for (DefParamBase *p : f.gi.domeParams.slots) EXPECT_EQ(p, nullptr);
  }
}

TEST(NewGIDome, ALaterFramesBackgroundReachesTheDome) {
  DomeFrames f(Vector(0, 0, 0), Vector(1, 1, 1));
  f.frame();
  f.background.slots[SequenceDataBgMap::Background].color = Color(0.4f);
  f.frame();
  EXPECT_EQ(f.log.made, 1);
  EXPECT_NEAR(f.log.held["color"]->getColor(0, 0.0).g, 0.4f * 2.7f, 1e-6f);
  // A background that turns black darkens the sequence's dome.
  f.background.slots[SequenceDataBgMap::Background].color = Color(0.0f);
  f.frame();
  EXPECT_EQ(f.log.made, 1);
  const Color dark = f.log.held["color"]->getColor(0, 0.0);
  EXPECT_EQ(dark.r + dark.g + dark.b, 0.0f);
  f.gi.renderEnd(&f.fake);
}

TEST(NewGIDome, ADomeWithoutTheLightInterfaceIsDeletedAtOnce) {
  DomeFrames f(Vector(0, 0, 0), Vector(1, 1, 1));
  f.log.answersLight = false;
  f.frame();
  EXPECT_EQ(f.log.made, 1);
  EXPECT_EQ(f.log.deleted, 1);
  EXPECT_TRUE(f.log.names.empty());
  EXPECT_EQ(f.gi.dome, nullptr);
  f.gi.renderEnd(&f.fake);
  EXPECT_EQ(f.log.renderEnds, 0);
}

} // namespace
