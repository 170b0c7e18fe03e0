// Irradiance maps: the packed sample word, the core's default map (counting,
// pass masks, coverage, exact interpolation of constant and linear fields,
// the same samples for any thread count), an owner's map filled by the
// renderer's mode-3 prepass before the bucket pass, and the irradiance-map
// GI engine against white furnaces and brute force.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lumo/shading/irradiance_map.h"
#include "tests/support/render_fixtures.h"
#include "tests/support/shading_fixtures.h"

using namespace shading_test;
using render_fixtures::RenderSetup;

namespace {

// The 22-word record a subsurface owner hands the core's map (rate r for
// both prepass rates).
IrradianceMapSettings ownerRecord(int rate) {
  IrradianceMapSettings s;
  s.setFloat(0, 0.4f);
  s.setFloat(1, 100.0f);
  s.setInt(2, 0);
  s.setFloat(3, 0.8f);
  s.setInt(4, 0);
  s.setInt(5, 1);
  s.setInt(6, 15);
  s.setInt(7, 1);
  s.setInt(8, 0);
  s.setInt(9, 0);
  s.setInt(12, 1);
  s.setInt(13, rate);
  s.setInt(14, rate);
  return s;
}

// Samples the field a + b . p, counting its calls; radius 0 takes the map's.
struct LinearField : IrradianceSampler {
  Color a{0.5f, 1.0f, 2.0f};
  Vector br{0.25f, -0.125f, 0.5f}, bg{0.0f, 0.0f, 0.0f}, bb{-0.5f, 0.25f, 0.125f};
  float radius = 0.0f;
  Vector vector{0.0f, 0.0f, 1.0f};
  std::atomic<int> calls{0};
  Color at(const Vector &p) const { return a + Color(dotf(br, p), dotf(bg, p), dotf(bb, p)); }
  Color computeSample(IrradianceSample *out) override {
    ++calls;
    out->vector = vector;
    out->packed = packIrradiance(at(out->position));
    return at(out->position);
  }
  float sampleRadius() override { return radius; }
  int surfaceId() override { return surface; }
  int surface = 0;
};

struct Collect : EnumIrradianceSamplesCallback {
  std::vector<IrradianceSample> got;
  int stopAfter = 1 << 30;
  int sample(IrradianceSample *s) override {
    got.push_back(*s);
    return int(got.size()) < stopAfter ? 1 : 0;
  }
};

struct MapPtr {
  IrradianceMap *map = newDefaultIrradianceMap();
  ~MapPtr() { deleteDefaultIrradianceMap(map); }
  IrradianceMap *operator->() { return map; }
};

// One pass of the map at the points of a grid on the plane z = 0 (step 1,
// n x n, from the origin), keyed by image order.
void gridPass(IrradianceMap *map, IrradianceSampler &field, int pass, int n) {
  map->beginPass(pass, 0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      setIrradianceQueryKey(uint64_t(j) << 32 | uint32_t(i));
      map->interpolate(Vector(float(i), float(j), 0.0f), &field);
    }
  map->endPass();
}

TEST(IrradianceSample, PackedWordHoldsMantissasAndExponent) {
  // (1, 0.5, 0.25): frexp(1) = 0.5 * 2^1, scale 64, exponent byte 129.
  const uint32_t w = packIrradiance(Color(1.0f, 0.5f, 0.25f));
  EXPECT_EQ(w, 64u | 32u << 8 | 16u << 16 | 129u << 24);
  EXPECT_EQ(unpackIrradiance(w), Color(1.0f, 0.5f, 0.25f));
  EXPECT_EQ(packIrradiance(Color(0.0f)), 0u);
  EXPECT_EQ(packIrradiance(Color(1e-33f)), 0u);
  EXPECT_EQ(unpackIrradiance(0), Color(0.0f));
  // Seven bits of mantissa: within 1/64 of the largest channel.
  const Color c(3.7f, 0.02f, 1.9f);
  const Color d = unpackIrradiance(packIrradiance(c));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], c[k], 3.7f / 64.0f) << k;
}

TEST(DefaultIrradianceMap, APassAddsASamplePerUncoveredQueryAndCountsThem) {
  MapPtr map;
  map->init(1, ownerRecord(-1), 1);
  int first = 9, last = 9;
  map->getPrepassRates(first, last);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  EXPECT_EQ(map->enumSamples(nullptr), 0);
  LinearField field;
  gridPass(map.map, field, 0, 4);
  EXPECT_EQ(field.calls.load(), 16);
  EXPECT_EQ(map->enumSamples(nullptr), 16);
  Collect all;
  EXPECT_EQ(map->enumSamples(&all), 16);
  ASSERT_EQ(all.got.size(), 16u);
  // The record: the position written by the map, the vector and packed word
  // by the sampler, the pass in the spare word.
  EXPECT_EQ(all.got[5].position, Vector(1.0f, 1.0f, 0.0f));
  EXPECT_EQ(all.got[5].vector, Vector(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(all.got[5].packed, packIrradiance(field.at(Vector(1.0f, 1.0f, 0.0f))));
  EXPECT_EQ(all.got[5].spare & 0xFu, 0u);
  // A callback answering 0 stops the enumeration.
  Collect two;
  two.stopAfter = 2;
  map->enumSamples(&two);
  EXPECT_EQ(two.got.size(), 2u);
}

TEST(DefaultIrradianceMap, ConstantAndLinearFieldsInterpolateExactly) {
  struct Case {
    const char *name;
    bool linear;
    bool onPlane;
  } cases[] = {
      {"constant on a plane", false, true}, {"linear on a plane", true, true}, {"linear in space", true, false}};
  for (const Case &c : cases) {
    MapPtr map;
    map->init(1, ownerRecord(0), 1);
    LinearField field;
    if (!c.linear) field.br = field.bb = Vector(0.0f, 0.0f, 0.0f);
    map->beginPass(0, 0);
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          if (c.onPlane && k > 0) continue;
          setIrradianceQueryKey(uint64_t(k * 16 + j * 4 + i));
          map->interpolate(Vector(float(i), float(j), float(k)), &field);
        }
    map->endPass();
    const int made = field.calls.load();
    for (const Vector &p : {Vector(1.5f, 1.25f, 0.0f), Vector(0.2f, 2.7f, 0.0f), Vector(2.9f, 0.1f, 0.0f)}) {
      const Vector q = c.onPlane ? p : Vector(p.x, p.y, 0.75f + 0.3f * p.x);
      const Color got = map->interpolate(q, &field), want = field.at(q);
      for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], want[ch], 2e-5f) << c.name << " channel " << ch;
    }
    // Read from the samples, not computed again.
    EXPECT_EQ(field.calls.load(), made) << c.name;
  }
}

// A map of rate 0 whose samples cover 1.5 around them, filled by one pass
// of field over the 3 x 3 grid.
void coarseGrid(MapPtr &map, LinearField &field) {
  IrradianceMapSettings s = ownerRecord(0);
  s.setFloat(IrradianceMapSettings::defaultRadius, 1.5f);
  map->init(1, s, 1);
  gridPass(map.map, field, 0, 3);
}

TEST(DefaultIrradianceMap, PointsBeyondEveryRadiusAreComputedAndNotStored) {
  MapPtr map;
  LinearField field;
  coarseGrid(map, field);
  ASSERT_EQ(field.calls.load(), 9);
  const Vector far(10.0f, 10.0f, 0.0f);
  const Color got = map->interpolate(far, &field);
  EXPECT_EQ(field.calls.load(), 10);
  EXPECT_EQ(got, field.at(far));
  EXPECT_EQ(map->enumSamples(nullptr), 9);
  // Without a sampler such a point is black.
  EXPECT_EQ(map->interpolate(far, nullptr), Color(0.0f));
}

// Samples of one GI surface id are not blended into points of another: a
// grid of surface 3 and, at the same points, queries of surface 5 and of a
// surface whose id differs from 3 only above its low 28 bits.
TEST(DefaultIrradianceMap, SamplesOfAnotherGISurfaceIdAreNotBlended) {
  MapPtr map;
  LinearField three;
  three.surface = 3;
  coarseGrid(map, three);
  ASSERT_EQ(map->enumSamples(nullptr), 9);
  Collect all;
  map->enumSamples(&all);
  EXPECT_EQ(all.got[4].spare >> 4, 3u) << "the id beside the pass";
  const Vector at(1.0f, 1.0f, 0.0f);
  const struct {
    int surface;
    bool blended;
  } rows[] = {{3, true}, {5, false}, {0, false}, {3 | (1 << 28), true}};
  for (const auto &r : rows) {
    LinearField other;
    other.a = Color(9.0f);
    other.surface = r.surface;
    const Color got = map->interpolate(at, &other);
    EXPECT_EQ(other.calls.load(), r.blended ? 0 : 1) << r.surface;
    EXPECT_EQ(got, r.blended ? three.at(at) : other.at(at)) << r.surface;
  }
}

TEST(DefaultIrradianceMap, LaterPassesAddSamplesOnlyWhereEarlierOnesDoNotReach) {
  MapPtr map;
  IrradianceMapSettings s = ownerRecord(0);
  s.setFloat(IrradianceMapSettings::defaultRadius, 1.5f);
  s.setInt(IrradianceMapSettings::minRate, -2);
  map->init(1, s, 1);
  int first = 0, last = 0;
  map->getPrepassRates(first, last);
  EXPECT_EQ(first, -2);
  EXPECT_EQ(last, 0);
  LinearField field;
  field.br = field.bb = Vector(0.0f, 0.0f, 0.0f);
  gridPass(map.map, field, 0, 2); // (0..1, 0..1)
  ASSERT_EQ(field.calls.load(), 4);
  map->beginPass(1, -1);
  setIrradianceQueryKey(0);
  map->interpolate(Vector(0.5f, 0.5f, 0.0f), &field); // covered
  setIrradianceQueryKey(1);
  map->interpolate(Vector(5.0f, 0.0f, 0.0f), &field); // not
  // Samples turned away from the query's normal do not cover it.
  const Vector down(0.0f, 0.0f, -1.0f);
  setIrradianceQueryKey(2);
  map->interpolate(Vector(0.5f, 0.25f, 0.0f), &field, &down);
  map->endPass();
  EXPECT_EQ(field.calls.load(), 6);
  EXPECT_EQ(map->enumSamples(nullptr), 6);
  // Pass masks choose what is enumerated.
  map->mode(0x1);
  EXPECT_EQ(map->enumSamples(nullptr), 4);
  map->mode(0x2);
  EXPECT_EQ(map->enumSamples(nullptr), 2);
  map->mode(0x7FFF);
  EXPECT_EQ(map->enumSamples(nullptr), 6);
}

TEST(DefaultIrradianceMap, SamplesFollowTheQueryKeysWhateverTheThreads) {
  auto fill = [](int threads) {
    MapPtr map;
    map->init(threads, ownerRecord(0), 1);
    LinearField field;
    map->beginPass(0, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] {
        // Rows in reverse, each thread its own rows.
        for (int j = 7 - t; j >= 0; j -= threads) {
          for (int i = 0; i < 8; ++i) {
            setIrradianceQueryKey(uint64_t(j) << 32 | uint32_t(i));
            map->interpolate(Vector(float(i), float(j), 0.0f), &field);
          }
        }
      });
    for (std::thread &th : pool) th.join();
    map->endPass();
    Collect c;
    map->enumSamples(&c);
    return c.got;
  };
  const std::vector<IrradianceSample> one = fill(1), four = fill(4);
  ASSERT_EQ(one.size(), 64u);
  ASSERT_EQ(four.size(), 64u);
  for (size_t k = 0; k < one.size(); ++k) {
    EXPECT_EQ(one[k].position, four[k].position) << k;
    EXPECT_EQ(one[k].packed, four[k].packed) << k;
  }
  EXPECT_EQ(one[9].position, Vector(1.0f, 1.0f, 0.0f));
}

// --- The renderer's prepass -------------------------------------------------

// An owner with the core's map, logging what the core calls.
class LogOwner : public IrradianceMapOwner {
public:
  int rate = 1;
  LumoRenderer *renderer = nullptr;
  std::mutex lock;
  std::vector<std::string> log;
  int samplesAtComplete = -1;
  int rateAtComplete = -99;

  void note(const std::string &s) {
    std::lock_guard<std::mutex> g(lock);
    log.push_back(s);
  }
  IrradianceMap *createMap() override {
    note("createMap");
    IrradianceMap *m = newDefaultIrradianceMap();
    m->init(2, ownerRecord(rate), 1);
    return m;
  }
  void deleteMap(IrradianceMap *m) override {
    note("deleteMap");
    deleteDefaultIrradianceMap(m);
  }
  render_fixtures::RecordingProgress *abortAtPrepass = nullptr;
  void prepassBegin(IrradianceMap *) override {
    note("prepassBegin");
    if (abortAtPrepass) abortAtPrepass->abortNow = true;
  }
  void prepassEnd(IrradianceMap *) override { note("prepassEnd"); }
  void mapComplete(IrradianceMap *m) override {
    note("mapComplete");
    m->mode(0x7FFF);
    samplesAtComplete = m->enumSamples(nullptr);
    rateAtComplete = renderer->getPrepassRate();
  }
};

// A surface whose colour is its map's irradiance: in the prepass (sampling
// mode 3) it asks the map, whose sampler gives (2 + x, 2 + y, 1) at the hit;
// afterwards it shows what the map interpolates there.
class MapShader : public Shadeable {
public:
  LogOwner *owner = nullptr;
  int handle = -1;
  std::atomic<int> prepassShades{0}, finalShades{0}, computed{0}, wrongRate{0};

  struct Field : IrradianceSampler {
    MapShader *shader;
    Color computeSample(IrradianceSample *out) override {
      ++shader->computed;
      out->vector = Vector(0.0f, 0.0f, 1.0f);
      return Color(2.0f + out->position.x, 2.0f + out->position.y, 1.0f);
    }
  };
  void shade(LumoContext &rc) override {
    rc.resultTransparency() = rc.resultAlphaTransparency() = Color(0.0f);
    rc.resultAlpha() = Color(1.0f);
    IrradianceMap *map = rc.renderer->getIrradianceMap(handle);
    Field field;
    field.shader = this;
    if (rc.samplingMode == LumoContext::samplingPrepass) {
      ++prepassShades;
      if (rc.renderer->getPrepassRate() != owner->rate) ++wrongRate;
    } else {
      if (finalShades++ == 0) owner->note("first final shade");
    }
    rc.resultColor() = map ? map->interpolate(rc.hitPoint, &field) : Color(-1.0f);
  }
};

// A scene plug-in that registers the owner at renderBegin.
class OwnerScene : public ScenePlugin {
public:
  using ScenePlugin::ScenePlugin;
  LogOwner *owner = nullptr;
  MapShader *shader = nullptr;
  void renderBegin(LumoRenderer *r) override {
    ScenePlugin::renderBegin(r);
    owner->renderer = r;
    shader->handle = r->registerIrradianceMap(owner);
    owner->note("registered " + std::to_string(shader->handle));
  }
};

class OwnerSceneDesc : public SceneDesc {
public:
  LogOwner *owner = nullptr;
  MapShader *shader = nullptr;
  uint64_t getPluginID() override { return 0x77F2A0E1; }
  const char *getName() override { return "IrradianceOwnerScene"; }
  Plugin *newPlugin(PluginHost *) override {
    auto *p = new OwnerScene(this);
    p->owner = owner;
    p->shader = shader;
    return p;
  }
};

TEST(IrradiancePrepass, AnOwnersMapIsFilledInModeThreeThenCompletedBeforeTheImage) {
  for (int threads : {1, 3}) {
    const int w = 8, h = 6;
    LogOwner owner;
    MapShader shader;
    shader.owner = &owner;
    OwnerSceneDesc desc;
    desc.owner = &owner;
    desc.shader = &shader;
    RenderSetup s(w, h, 4, threads);
    s.manager->registerPluginDesc(&desc, nullptr);
    s.sdata.params.options.light_doDefaultLights = 0;
    s.fdata.fov = 0.7853982f;
    auto *scene = static_cast<OwnerScene *>(s.manager->newPlugin("IrradianceOwnerScene", nullptr, 0));
    ASSERT_NE(scene, nullptr);
    auto plane = std::make_unique<RectPrim>(Vector(0.0f, 0.0f, -3.0f), Vector(1.0f, 0.0f, 0.0f),
                                            Vector(0.0f, 1.0f, 0.0f), 50.0f, 50.0f);
    plane->shader = &shader;
    scene->prims.push_back(std::move(plane));
    ASSERT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));

    EXPECT_EQ(owner.log, (std::vector<std::string>{"registered 0", "createMap", "prepassBegin", "prepassEnd",
                                                   "mapComplete", "first final shade", "deleteMap"}))
        << threads << " threads";
    // Rate 1: 2 x 2 prepass points per pixel, each a new sample.
    EXPECT_EQ(shader.prepassShades.load(), 4 * w * h);
    EXPECT_EQ(owner.samplesAtComplete, 4 * w * h);
    EXPECT_EQ(shader.wrongRate.load(), 0);
    EXPECT_EQ(owner.rateAtComplete, 0);
    // The image reads the map: no sample is computed after the prepass, and
    // the linear field comes back exactly at every pixel's hit.
    EXPECT_EQ(shader.computed.load(), 4 * w * h);
    EXPECT_EQ(shader.finalShades.load(), w * h);
    const double half = std::tan(0.7853982 * 0.5), step = 2.0 * half / w;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Color c(-1.0f);
        ASSERT_TRUE(s.vfb->getPixel(126, x, y, c));
        // One camera sample at the pixel's centre.
        const float hx = float(3.0 * (x + 0.5 - 0.5 * w) * step), hy = float(3.0 * (0.5 * h - (y + 0.5)) * step);
        EXPECT_NEAR(c.r, 2.0f + hx, 1e-4f) << x << "," << y;
        EXPECT_NEAR(c.g, 2.0f + hy, 1e-4f) << x << "," << y;
        EXPECT_NEAR(c.b, 1.0f, 1e-5f) << x << "," << y;
      }
  }
}

TEST(IrradiancePrepass, AnAbortDuringThePrepassLeavesTheMapIncompleteAndTheImageUnrendered) {
  LogOwner owner;
  MapShader shader;
  shader.owner = &owner;
  OwnerSceneDesc desc;
  desc.owner = &owner;
  desc.shader = &shader;
  RenderSetup s(4, 4, 4, 2);
  owner.abortAtPrepass = &s.progress;
  s.manager->registerPluginDesc(&desc, nullptr);
  auto *scene = static_cast<OwnerScene *>(s.manager->newPlugin("IrradianceOwnerScene", nullptr, 0));
  ASSERT_NE(scene, nullptr);
  auto plane = std::make_unique<RectPrim>(Vector(0.0f, 0.0f, -3.0f), Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f),
                                          50.0f, 50.0f);
  plane->shader = &shader;
  scene->prims.push_back(std::move(plane));
  const std::vector<int> steps = s.renderOneFrame();
  EXPECT_EQ(steps[2], 0);
  EXPECT_EQ(owner.log,
            (std::vector<std::string>{"registered 0", "createMap", "prepassBegin", "prepassEnd", "deleteMap"}));
  EXPECT_EQ(shader.finalShades.load(), 0);
}

TEST(IrradiancePrepass, RendererWithoutOwnersRunsNoPrepass) {
  RenderSetup s(4, 4, 4, 1);
  EXPECT_EQ(s.renderer.getIrradianceMap(0), nullptr);
  EXPECT_EQ(s.renderer.getIrradianceMap(-1), nullptr);
  EXPECT_EQ(s.renderer.registerIrradianceMap(nullptr), -1);
  ASSERT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(s.renderer.getPrepassRate(), 0);
}

// --- GI engine 0 ------------------------------------------------------------

struct GIScene {
  SceneDesc desc;
  std::vector<std::unique_ptr<SamplerShader>> shaders;
  RenderSetup s;

  GIScene(int w, int h, int threads, uint32_t engine) : s(w, h, 8, threads) {
    s.manager->registerPluginDesc(&desc, nullptr);
    s.sdata.params.options.light_doDefaultLights = 0;
    s.sdata.params.dmc_sampler.adaptive_threshold = 0.0f;
    s.fdata.fov = 0.7853982f;
    LumoParams &p = s.sdata.params;
    p.gi.on = 1;
    p.gi.primary_engine = engine;
    p.gi.secondary_engine = 2;
    p.gi.dmcgi_subdivs = 12;
    p.gi.dmcgi_depth = 2;
    p.irradiance_map.subdivs = 12;
    p.irradiance_map.min_rate = -2;
    p.irradiance_map.max_rate = 0;
  }
  void add(std::unique_ptr<ShadedPrimitive> prim, Color rho) {
    shaders.push_back(lambertShader(rho));
    prim->shader = shaders.back().get();
    static_cast<ScenePlugin *>(s.manager->newPlugin("ShadingScene", nullptr, 0))->prims.push_back(std::move(prim));
  }
  std::vector<Color> render() {
    EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
    std::vector<Color> px;
    for (int y = 0; y < s.fdata.img_height; ++y)
      for (int x = 0; x < s.fdata.img_width; ++x) {
        Color c(-1.0f);
        EXPECT_TRUE(s.vfb->getPixel(126, x, y, c));
        px.push_back(c);
      }
    return px;
  }
};

TEST(IrradianceMapGI, ConvexSphereInAWhiteFurnaceReflectsItsReflectance) {
  GIScene sc(16, 16, 2, 0);
  sc.s.fdata.background = Color(1.0f);
  sc.add(std::make_unique<SpherePrim>(Vector(0.0f, 0.0f, -3.0f), 1.0), Color(0.8f));
  const std::vector<Color> px = sc.render();
  int seen = 0;
  for (const Color &c : px) {
    if (c == Color(1.0f)) continue;
    ++seen;
    EXPECT_NEAR(c.r, 0.8f, 0.008f);
  }
  EXPECT_GT(seen, 20);
}

TEST(IrradianceMapGI, InsideAClosedSelfLitSphereTheRadianceIsEmissionOverOneMinusRho) {
  GIScene sc(6, 6, 2, 0);
  sc.s.sdata.params.gi.dmcgi_depth = 30;
  sc.shaders.push_back(lambertShader(Color(0.5f), Color(0.5f)));
  auto sphere = std::make_unique<SpherePrim>(Vector(0.0f, 0.0f, 0.0f), 2.0);
  sphere->shader = sc.shaders.back().get();
  static_cast<ScenePlugin *>(sc.s.manager->newPlugin("ShadingScene", nullptr, 0))->prims.push_back(std::move(sphere));
  for (const Color &c : sc.render()) EXPECT_NEAR(c.g, 1.0f, 0.01f);
}

// A sphere resting on a plane under a white sky: the map's image against
// brute force, and the same image for 1 and 4 threads.
std::vector<Color> sphereOnPlane(uint32_t engine, int threads) {
  GIScene sc(24, 18, threads, engine);
  sc.s.fdata.background = Color(1.0f);
  sc.add(std::make_unique<SpherePrim>(Vector(0.0f, 0.0f, -4.0f), 1.0), Color(0.7f));
  sc.add(std::make_unique<RectPrim>(Vector(0.0f, -1.0f, -4.0f), Vector(0.0f, 0.0f, 1.0f), Vector(1.0f, 0.0f, 0.0f),
                                    30.0f, 30.0f),
         Color(0.5f));
  return sc.render();
}

TEST(IrradianceMapGI, SphereOnAPlaneAgreesWithBruteForceAndIgnoresTheThreadCount) {
  const std::vector<Color> map1 = sphereOnPlane(0, 1), map4 = sphereOnPlane(0, 4), brute = sphereOnPlane(2, 2);
  ASSERT_EQ(map1.size(), brute.size());
  ASSERT_EQ(map4.size(), brute.size());
  int differ = 0;
  double sumMap = 0.0, sumBrute = 0.0, sumDiff = 0.0;
  for (size_t k = 0; k < map1.size(); ++k) {
    differ += !(map1[k] == map4[k]);
    sumMap += map1[k].intensity();
    sumBrute += brute[k].intensity();
    sumDiff += std::fabs(map1[k].intensity() - brute[k].intensity());
  }
  EXPECT_EQ(differ, 0);
  EXPECT_NEAR(sumMap / sumBrute, 1.0, 0.02);
  // Pixel by pixel only the two estimates' noise apart.
  EXPECT_LT(sumDiff / double(map1.size()), 0.01);
}

} // namespace
