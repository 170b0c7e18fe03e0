// Whole renders of the example scene enlarged (800 x 600 pixels, the sphere a
// mesh of about a million triangles) through the front end's renderer, the
// way PyLumo renders it, on 1, 2, 4 and 8 threads. What it is about is the
// parallel efficiency T1 / (n Tn) of the bucket pass and of the whole render;
// the time of each stage is printed with it (medians of the rounds, each
// round running every thread count once, so that a shared machine's load
// falls on all of them alike).
//
// With --scene=room it renders the GI room (bench/gi_room_scene.h) instead:
// brute-force GI of four diffuse bounces, a rectangle light, a glossy and a
// glass ball, `--spp` camera samples a pixel, one light, GI and glossy sample
// at each of them (a path tracer's sampling).
//
// render_bench [--rounds=N] [--plugins=DIR] [--subdivs=N] [--image=PATH] [Google Benchmark flags]
//   --rounds=N   rounds (default 3)
//   --plugins=D  the plug-in libraries (default: the build tree's)
//   --subdivs=N  the sphere's subdivisions (default 707: 999 672 triangles)
//   --only=N     render with N threads only, the warm-up too (to profile one count)
//   --threads=L  the thread counts rendered, of 1, 2, 4 and 8 (default all)
//   --best       each stage's fastest round instead of the median: on a
//                shared machine, the round the other work disturbed least
//   --image=P    the last render's image saved to P (".png"; ".pfm": the
//                float values), to set beside other renderers' images of the
//                scene (bench/compare)
//   --scene=S    "example" (default) or "room"
//   --spp=N      the room's camera samples a pixel, a square (default 16)
//   --roulette=D the room's paths continue by Russian roulette from diffuse
//                bounce D on (default 0: no roulette)
//   --bounces=N  the room's diffuse bounces (default 4; 0: direct light only)
//   --newgi      the room by the NewGI engine (its own progressive bidirectional
//                paths, some 200 samples a pixel for each render thread)
//   --camera-rays=M  "ahead" (default): the image loop traces the camera rays
//                of a row of pixels ahead by packets; "single": each alone,
//                when its sample comes; "both": every render both ways in
//                turn, and a table of the two bucket passes
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_main.h"
#include "bench/enlarged_scene.h"
#include "bench/gi_room_scene.h"
#include "core/src/raytrace/core_ray_server.h"
#include "frontend/progress/simplified_progress_callback.h"
#include "frontend/renderer/advanced_plugin_renderer.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/lumo_plugin.h"
#include "lumo/lumo_vfb.h"
#include "lumo/render_channel.h"
#include "utils/params/def_params.h"
#include "utils/params/list_params.h"
#include "utils/system/program_info.h"

#ifndef LUMO_PLUGIN_DIR_FROM_BIN
#define LUMO_PLUGIN_DIR_FROM_BIN "../plugins"
#endif

namespace {

using namespace LUtils;
using Clock = BenchClock;

int rounds = 3;
// The build's plug-ins, found from the program's own folder (--plugins= names others).
std::string defaultPluginDir() {
  char folder[4096];
  if (!getProgramFolder(folder, int(sizeof folder))) return "plugins";
  return std::string(folder) + LUMO_PLUGIN_DIR_FROM_BIN;
}
std::string pluginDir = defaultPluginDir();
int subdivs = EnlargedScene::ballSubdivs;
int only = 0; // one thread count alone (for profiling), 0: all
bool best = false;
std::string imagePath;
const int threadCounts[] = {1, 2, 4, 8};
// The thread counts rendered (--threads, --only); all when empty.
std::vector<int> renderedCounts;
bool rendered(int n) {
  return renderedCounts.empty() || std::find(renderedCounts.begin(), renderedCounts.end(), n) != renderedCounts.end();
}
bool room = false;
int spp = 16;
int roulette = 0;
int bounces = GIRoom::diffuseBounces;
bool newgi = false;
// Camera rays traced ahead by packets (--camera-rays), and whether each
// render is also made with them traced one at a time.
bool cameraRaysAhead = true;
bool cameraRaysBoth = false;

// The machine's load averages over 1, 5 and 15 minutes, as the kernel gives them.
std::string loadAverages() {
  char text[64] = "";
  if (FILE *f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(text, sizeof text, f)) text[0] = 0;
    std::fclose(f);
  }
  std::string s(text);
  // The first three fields.
  size_t at = 0;
  for (int k = 0; k < 3 && at != std::string::npos; k++) at = s.find(' ', at + 1);
  return s.substr(0, at);
}

// The time the host gave to other work while this machine's processors
// wanted to run (the steal time of /proc/stat, summed over all processors),
// in seconds; 0 on a machine that is not virtual.
double stolenSeconds() {
  FILE *f = std::fopen("/proc/stat", "r");
  if (!f) return 0.0;
  unsigned long long v[8] = {};
  const int got = std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4],
                              &v[5], &v[6], &v[7]);
  std::fclose(f);
  const long tick = sysconf(_SC_CLK_TCK);
  return got == 8 && tick > 0 ? double(v[7]) / double(tick) : 0.0;
}

// Processor time of every thread of the process.
double processSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The stages of one render, in seconds.
struct Stages {
  double begin = 0;    // beginSequence: the plug-ins' render begin (the sphere's mesh is made here)
  double geometry = 0; // beginFrame: frame begin and the geometry compile (triangles, the tree)
  double buckets = 0;  // renderImage: the bucket pass
  double end = 0;      // endFrame and endSequence
  double whole = 0;
  double bucketsCpu = 0;  // processor time of all threads during the bucket pass
  double geometryCpu = 0; // and during the geometry stage (the tree build's idle threads show here)
  uint64_t rays = 0;      // rays the ray server traced in the bucket pass (camera and shadow rays)
  uint64_t raysAhead = 0; // of them, those whose walk was traced ahead by packets
  double stolen = 0;      // the host's steal time during the render, all processors
};

// The front end's renderer with the thread count set and each stage timed.
class TimedRenderer : public TmkLumoCore::AdvancedPluginRenderer {
public:
  TimedRenderer() : progress_(&messages_) {}
  ~TimedRenderer() override {
    clear();
    vfb_->deleteRegionDoneCallback(receiver_);
    deleteDefaultLumoVFB(vfb_);
  }

  void setupSequenceData(TmkLumoCore::SequenceData *sd) override {
    AdvancedPluginRenderer::setupSequenceData(sd);
    sd->imageOutput = receiver_;
    sd->progress = &progress_;
    sd->threadCount = threads;
    sd->rouletteBounce = roulette;
  }
  int beginSequence(LumoSequenceData *sd) override {
    return timed(stages.begin, [&] { return AdvancedPluginRenderer::beginSequence(sd); });
  }
  int beginFrame(LumoFrameData *fd) override {
    const double cpu0 = processSeconds();
    int r = timed(stages.geometry, [&] { return AdvancedPluginRenderer::beginFrame(fd); });
    stages.geometryCpu = processSeconds() - cpu0;
    return r;
  }
  int renderImage(LumoImageData *id) override {
    LUtils::RayServerInterface *server = getRayServer();
    LUtils::CoreRayServer *core = getCoreRayServer();
    const uint64_t rays0 = server ? server->raysTraced() : 0, ahead0 = core ? core->raysTracedAhead() : 0;
    const double cpu0 = processSeconds();
    int r = timed(stages.buckets, [&] { return AdvancedPluginRenderer::renderImage(id); });
    stages.bucketsCpu = processSeconds() - cpu0;
    stages.rays = server ? server->raysTraced() - rays0 : 0;
    stages.raysAhead = core ? core->raysTracedAhead() - ahead0 : 0;
    return r;
  }
  int endFrame() override {
    return timed(stages.end, [&] { return AdvancedPluginRenderer::endFrame(); });
  }
  int endSequence() override {
    double t = 0;
    int r = timed(t, [&] { return AdvancedPluginRenderer::endSequence(); });
    stages.end += t;
    return r;
  }

  Stages renderTimed() {
    stages = Stages();
    const double stolen0 = stolenSeconds();
    Clock::time_point t0 = Clock::now();
    renderSequence();
    stages.whole = secondsSince(t0);
    stages.stolen = stolenSeconds() - stolen0;
    return stages;
  }

  // False, with the frame buffer's reason on stderr, when it cannot be written.
  // A ".pfm" file holds the float values, bottom row first.
  bool saveImage(const std::string &path) {
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".pfm") != 0) return vfb_->saveImage(path.c_str());
    const int w = vfb_->getWidth(), h = vfb_->getHeight();
    std::vector<float> rows(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        Color c;
        if (!vfb_->getPixel(aliasRGBColor, x, y, c)) return false;
        float *p = &rows[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 3];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // A negative scale: little-endian floats.
    bool ok = std::fprintf(f, "PF\n%d %d\n-1.0\n", w, h) > 0 &&
              std::fwrite(rows.data(), sizeof(float), rows.size(), f) == rows.size();
    return std::fclose(f) == 0 && ok;
  }

  int threads = 1;
  Stages stages;

private:
  template <class F> int timed(double &into, F &&f) {
    Clock::time_point t0 = Clock::now();
    int r = f();
    into = secondsSince(t0);
    return r;
  }

  std::ostringstream messages_;
  TmkLumoCore::OStreamProgressCallback progress_;
  LumoVFB *vfb_ = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *receiver_ = vfb_->newRegionDoneCallback(1);
};

Transform at(const Vector &p) { return Transform(Matrix(1), p); }

// The example scene (examples/make_scene_xml.py) at 800 x 600 with a finer
// sphere, or the GI room.
class Scene {
public:
  explicit Scene(TimedRenderer &r) : r_(r) {
    if (!r.load_library((pluginDir + "/lumo_*.so").c_str())) return;
    if (room) buildRoom();
    else buildExample();
  }
  void buildExample() {
    namespace S = EnlargedScene;
    output(S::width, S::height);
    set(make("SettingsEnvironment", L"environment"),
        {new DefBoolParam("use_bg", 1), new DefColorParam("bg_color", S::background)});
    set(make("RenderView", L"camera"),
        {new DefTransformParam("transform", S::camera()), new DefRealParam("fov", S::fov)});
    LumoPlugin *light = make("LightOmni", L"light");
    set(light, {new DefTransformParam("transform", at(S::lightPosition)), new DefColorParam("color", Color(1.0f)),
                new DefRealParam("intensity", S::lightIntensity), new DefRealParam("decay", S::lightDecay),
                new DefBoolParam("shadows", 1)});
    LumoPlugin *grey = make("BRDFDiffuse", L"grey"), *red = make("BRDFDiffuse", L"red");
    set(grey, {new DefColorParam("color", S::floorColor)});
    set(red, {new DefColorParam("color", S::ballColor)});
    LumoPlugin *floor = make("GeomPlane", L"floor"), *ball = make("GeomSphere", L"ball");
    set(floor, {new DefRealParam("a", S::floorSize), new DefRealParam("b", S::floorSize),
                new DefIntParam("subdivsX", 1), new DefIntParam("subdivsY", 1)});
    set(ball, {new DefRealParam("radius", S::ballRadius), new DefIntParam("subdivs", subdivs)});
    node(L"floor_node", at(Vector(0, 0, 0)), floor, grey, light);
    node(L"ball_node", at(S::ballCentre), ball, red, light);
  }
  // spp camera samples a pixel on a fixed grid; at each, one GI, one light
  // and one glossy or glass sample.
  void buildRoom() {
    namespace R = GIRoom;
    output(R::width, R::height);
    set(make("SettingsEnvironment", L"environment"),
        {new DefBoolParam("use_bg", 1), new DefColorParam("bg_color", Color(0.0f))});
    set(make("RenderView", L"camera"),
        {new DefTransformParam("transform", R::camera()), new DefRealParam("fov", R::fov)});
    const int grid = std::max(1, int(std::lround(std::sqrt(double(spp)))));
    sampler_ = make("SettingsImageSampler", L"sampler");
    set(sampler_, {new DefIntParam("type", 0), new DefIntParam("fixed_subdivs", grid)});
    set(make("SettingsGI", L"gi"), {new DefBoolParam("on", bounces > 0 ? 1 : 0), new DefIntParam("primary_engine", 2),
                                     new DefIntParam("secondary_engine", 2), new DefBoolParam("reflect_caustics", 1)});
    set(make("SettingsDMCGI", L"dmcgi"), {new DefIntParam("subdivs", 1), new DefIntParam("depth", bounces)});
    // Reflections and refractions as deep as the ray depth allows, as in the
    // renderers it is compared with (the default stops them at level 5, which
    // four GI bounces and a shadow ray reach).
    set(make("SettingsOptions", L"options"), {new DefIntParam("mtl_maxDepth", 60)});
    // Buckets of 16 x 16: the default 48 x 48 cuts the small image into 12,
    // too few to keep eight threads busy to the end.
    set(make("SettingsRegionsGenerator", L"regions"), {new DefIntParam("xc", 16), new DefIntParam("yc", 16)});
    if (newgi) make("NewGI", L"newgi");
    LumoPlugin *light = make("LightRectangle", L"light");
    set(light, {new DefTransformParam("transform", at(R::lightCentre)), new DefColorParam("color", R::lightColor),
                new DefRealParam("intensity", R::lightIntensity), new DefRealParam("u_size", R::lightU),
                new DefRealParam("v_size", R::lightV), new DefIntParam("subdivs", 1)});
    LumoPlugin *planar = make("UVWGenPlanarWorld", L"floor_uvw");
    LumoPlugin *checker = make("TexChecker", L"floor_checker");
    set(checker, {new DefPluginParam("uvwgen", planar), new DefColorParam("white_color", R::checkerWhite),
                  new DefColorParam("black_color", R::checkerBlack)});
    for (const R::Wall &w : R::walls) {
      const std::wstring name(w.name, w.name + std::strlen(w.name));
      LumoPlugin *m = make("BRDFDiffuse", (name + L"_material").c_str());
      if (w.checkered) set(m, {new DefPluginParam("color_tex", checker)});
      else set(m, {new DefColorParam("color", w.color)});
      LumoPlugin *g = make("GeomPlane", (name + L"_plane").c_str());
      set(g, {new DefRealParam("a", w.a), new DefRealParam("b", w.b), new DefIntParam("subdivsX", 1),
              new DefIntParam("subdivsY", 1)});
      node((name + L"_node").c_str(), R::wallTransform(w), g, m, light);
    }
    LumoPlugin *glossy = make("BRDFBlinn", L"glossy"), *glass = make("BRDFGlass", L"glass");
    set(glossy, {new DefColorParam("color", R::glossyColor), new DefRealParam("reflectionGlossiness", R::glossiness),
                 new DefRealParam("hilightGlossiness", R::glossiness), new DefIntParam("subdivs", 1)});
    set(glass, {new DefRealParam("ior", R::glassIOR)});
    LumoPlugin *glossyBall = make("GeomSphere", L"glossy_ball"), *glassBall = make("GeomSphere", L"glass_ball");
    set(glossyBall, {new DefRealParam("radius", R::glossyRadius), new DefIntParam("subdivs", R::ballSubdivs)});
    set(glassBall, {new DefRealParam("radius", R::glassRadius), new DefIntParam("subdivs", R::ballSubdivs)});
    node(L"glossy_node", at(R::glossyCentre), glossyBall, glossy, light);
    node(L"glass_node", at(R::glassCentre), glassBall, glass, light);
  }
  // Empty when the scene is whole, else what is missing.
  const std::string &problem() const { return problem_; }
  // The room's camera samples a pixel, grid x grid (the example's sampling stays).
  void setGrid(int grid) {
    if (sampler_) set(sampler_, {new DefIntParam("fixed_subdivs", grid)});
  }

private:
  // The render region, the bitmap and the region rectangle keep their
  // defaults (640 x 480) unless set: the image would be rendered in part.
  void output(int width, int height) {
    set(make("SettingsOutput", L"output"),
        {new DefIntParam("img_width", width), new DefIntParam("img_height", height),
         new DefIntParam("bmp_width", width), new DefIntParam("bmp_height", height),
         new DefIntParam("r_width", width), new DefIntParam("r_height", height),
         new DefRealParam("rgn_width", width), new DefRealParam("rgn_height", height),
         new DefStringParam("img_file", ""), new DefStringParam("img_dir", "")});
  }
  LumoPlugin *make(const char *type, const wchar_t *name) {
    LumoPlugin *p = r_.new_plugin(type, name);
    if (!p && problem_.empty()) problem_ = std::string("no plug-in type ") + type + " in " + pluginDir;
    return p;
  }
  void set(LumoPlugin *p, std::initializer_list<LumoPluginParameter *> params) {
    for (LumoPluginParameter *param : params) {
      kept_.emplace_back(param);
      if (p && !p->setParameter(param) && problem_.empty()) problem_ = std::string("no parameter ") + param->getName();
    }
  }
  void node(const wchar_t *name, const Transform &t, LumoPlugin *geometry, LumoPlugin *material, LumoPlugin *light) {
    auto *lights = new DefPluginListParam("lights");
    lights->addPlugin(light);
    set(make("Node", name), {new DefTransformParam("transform", t), new DefPluginParam("geometry", geometry),
                             new DefPluginParam("material", material), lights});
  }

  TimedRenderer &r_;
  LumoPlugin *sampler_ = nullptr;
  std::string problem_;
  std::vector<std::unique_ptr<LumoPluginParameter>> kept_;
};

struct Fixture {
  TimedRenderer renderer;
  Scene scene{renderer};
  // Per thread count, per stage, the rounds' times; with --camera-rays=both
  // those of the renders with camera rays one at a time too.
  std::vector<Stages> times[4], single[4];
  bool measured = false;

  static Fixture &get() {
    static Fixture f;
    return f;
  }
  // All rounds at once, the thread counts taking turns within each.
  void measure() {
    if (measured) return;
    measured = true;
    // With --only the other counts are not rendered at all, so that a
    // profile holds the one count's renders alone.
    renderer.threads = only ? only : renderedCounts.empty() ? 1 : renderedCounts.front();
    // Warms the caches and the thread pool; the room at one sample a pixel.
    scene.setGrid(1);
    renderer.setCameraRaysAhead(cameraRaysAhead);
    renderer.renderTimed();
    scene.setGrid(std::max(1, int(std::lround(std::sqrt(double(spp))))));
    loadBefore = loadAverages();
    for (int r = 0; r < rounds; r++)
      for (int i = 0; i < 4; i++) {
        if (!rendered(threadCounts[i])) continue;
        renderer.threads = threadCounts[i];
        // Both ways in turn, which first changing from round to round.
        for (int k = 0; k < (cameraRaysBoth ? 2 : 1); k++) {
          const bool ahead = cameraRaysBoth ? (k + r) % 2 == 0 : cameraRaysAhead;
          renderer.setCameraRaysAhead(ahead);
          (ahead || !cameraRaysBoth ? times : single)[i].push_back(renderer.renderTimed());
        }
      }
    loadAfter = loadAverages();
    if (!imagePath.empty() && !renderer.saveImage(imagePath))
      std::fprintf(stderr, "render_bench: could not write %s\n", imagePath.c_str());
  }
  double stage(int i, double Stages::*s, bool alone = false) {
    std::vector<double> v;
    for (const Stages &t : alone ? single[i] : times[i]) v.push_back(t.*s);
    if (v.empty()) return 0.0;
    if (best) return *std::min_element(v.begin(), v.end());
    return median(v);
  }
  // The median share of the threads' time the host took: the steal time
  // over n times the whole render.
  double stolenShare(int i) {
    std::vector<double> v;
    for (const Stages &t : times[i])
      if (t.whole > 0) v.push_back(t.stolen / (threadCounts[i] * t.whole));
    return v.empty() ? 0.0 : median(v);
  }
  std::string loadBefore, loadAfter;
};

void BM_Render(benchmark::State &state) {
  Fixture &f = Fixture::get();
  if (!f.scene.problem().empty()) {
    state.SkipWithError(f.scene.problem().c_str());
    return;
  }
  const int i = int(state.range(0));
  if (!rendered(threadCounts[i])) {
    state.SkipWithError("thread count left out (--only, --threads)");
    return;
  }
  for (auto _ : state) {
    f.measure();
    state.SetIterationTime(f.stage(i, &Stages::whole));
  }
  state.counters["begin_ms"] = f.stage(i, &Stages::begin) * 1e3;
  state.counters["geometry_ms"] = f.stage(i, &Stages::geometry) * 1e3;
  state.counters["buckets_ms"] = f.stage(i, &Stages::buckets) * 1e3;
  state.counters["end_ms"] = f.stage(i, &Stages::end) * 1e3;
  state.counters["whole_ms"] = f.stage(i, &Stages::whole) * 1e3;
  state.counters["buckets_cpu_ms"] = f.stage(i, &Stages::bucketsCpu) * 1e3;
  state.counters["geometry_cpu_ms"] = f.stage(i, &Stages::geometryCpu) * 1e3;
  state.counters["rays"] = double(f.times[i].empty() ? 0 : f.times[i].back().rays);
}

// Argument: the index of the thread count (1, 2, 4, 8).
BENCHMARK(BM_Render)
    ->ArgName("threads_index")
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void printTable() {
  Fixture &f = Fixture::get();
  if (!f.measured) return;
  const int grid = std::max(1, int(std::lround(std::sqrt(double(spp)))));
  if (room)
    std::printf("\nThe GI room at %d x %d, %d camera samples a pixel, %d diffuse bounces%s; %s of %d rounds, in ms\n",
                GIRoom::width, GIRoom::height, grid * grid, bounces,
                roulette ? ", Russian roulette" : "", best ? "each stage's fastest" : "medians", rounds);
  else
    std::printf("\nThe example scene at 800 x 600, a sphere of %d subdivisions; %s of %d rounds, in ms\n", subdivs,
                best ? "each stage's fastest" : "medians", rounds);
  std::printf("(load averages over 1, 5, 15 minutes: %s before, %s after)\n", f.loadBefore.c_str(),
              f.loadAfter.c_str());
  std::printf("%7s %8s %9s %8s %6s %8s %11s %13s %12s %10s %12s %7s\n", "threads", "begin", "geometry", "buckets",
              "end", "whole", "bucket cpu", "geometry cpu", "eff buckets", "eff whole", "cpu buckets", "stolen");
  const double b1 = f.stage(0, &Stages::buckets), w1 = f.stage(0, &Stages::whole);
  const double c1 = f.stage(0, &Stages::bucketsCpu);
  for (int i = 0; i < 4; i++) {
    if (f.times[i].empty()) continue;
    const int n = threadCounts[i];
    const double b = f.stage(i, &Stages::buckets), w = f.stage(i, &Stages::whole), c = f.stage(i, &Stages::bucketsCpu);
    std::printf("%7d %8.1f %9.1f %8.1f %6.1f %8.1f %11.1f %13.1f", n, f.stage(i, &Stages::begin) * 1e3,
                f.stage(i, &Stages::geometry) * 1e3, b * 1e3, f.stage(i, &Stages::end) * 1e3, w * 1e3, c * 1e3,
                f.stage(i, &Stages::geometryCpu) * 1e3);
    // Without the one-thread renders (--only) there is nothing to compare with.
    if (f.times[0].empty())
      std::printf(" %12s %10s %12s", "-", "-", "-");
    else
      std::printf(" %12.2f %10.2f %12.2f", b1 / (n * b), w1 / (n * w), c1 / c);
    std::printf(" %6.1f%%\n", 100.0 * f.stolenShare(i));
  }
  std::printf(
      "(eff: the one-thread time over n times the n-thread time; bucket cpu, geometry cpu: the processor\n"
      " time of all threads in the bucket pass and in the geometry stage; cpu buckets: the one-thread\n"
      " bucket cpu over the n-thread one, below 1 when threads do extra work or wait spinning, where the\n"
      " wall-clock efficiency also counts the machine's other load; stolen: on a virtual machine, the\n"
      " host's steal time during a render over n times the render, the median of the rounds: the share\n"
      " of the threads' time the host gave to other guests, which the wall-clock figures count too)\n");
  // Every render traces the same rays, whatever the thread count.
  for (int i = 0; i < 4; i++)
    if (!f.times[i].empty()) {
      const int cameraRays =
          room ? GIRoom::width * GIRoom::height * grid * grid : EnlargedScene::width * EnlargedScene::height;
      std::printf("rays traced in a bucket pass: %llu, of them %d camera rays (%d a pixel), %llu traced ahead\n",
                  static_cast<unsigned long long>(f.times[i].back().rays), cameraRays, room ? grid * grid : 1,
                  static_cast<unsigned long long>(f.times[i].back().raysAhead));
      break;
    }
  if (!cameraRaysBoth) return;
  std::printf("\nThe bucket pass with the camera rays traced ahead by packets against one at a time (each render\n"
              "made both ways in turn), in ms\n");
  std::printf("%7s %8s %8s %7s %11s %11s %7s\n", "threads", "ahead", "single", "ratio", "cpu ahead", "cpu single",
              "ratio");
  for (int i = 0; i < 4; i++) {
    if (f.times[i].empty() || f.single[i].empty()) continue;
    const double a = f.stage(i, &Stages::buckets), b = f.stage(i, &Stages::buckets, true);
    const double ca = f.stage(i, &Stages::bucketsCpu), cb = f.stage(i, &Stages::bucketsCpu, true);
    std::printf("%7d %8.1f %8.1f %7.3f %11.1f %11.1f %7.3f\n", threadCounts[i], a * 1e3, b * 1e3, b / a, ca * 1e3,
                cb * 1e3, cb / ca);
  }
  std::printf("(ratio: one at a time over ahead, above 1 where tracing ahead is faster)\n");
}

// The --camera-rays mode named `v`; false for a name it does not know.
bool cameraRaysMode(const char *v) {
  if (std::strcmp(v, "ahead") && std::strcmp(v, "single") && std::strcmp(v, "both")) return false;
  cameraRaysAhead = std::strcmp(v, "single") != 0;
  cameraRaysBoth = std::strcmp(v, "both") == 0;
  return true;
}

// "1,8" as {1, 8}.
std::vector<int> countList(const char *text) {
  std::vector<int> out;
  for (const char *p = text; *p;) {
    out.push_back(std::atoi(p));
    const char *comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return out;
}

} // namespace

int main(int argc, char **argv) {
  auto own = [](const char *flag) {
    const char *v;
    if (flagValue(flag, "--plugins=", v)) pluginDir = v;
    else if (flagValue(flag, "--only=", v)) renderedCounts = {only = std::atoi(v)};
    else if (flagValue(flag, "--threads=", v)) renderedCounts = countList(v);
    else if (flagValue(flag, "--scene=", v) && (std::strcmp(v, "room") == 0 || std::strcmp(v, "example") == 0))
      room = std::strcmp(v, "room") == 0;
    else if (flagValue(flag, "--spp=", v)) spp = std::max(1, std::atoi(v));
    else if (flagValue(flag, "--roulette=", v)) roulette = std::max(0, std::atoi(v));
    else if (flagValue(flag, "--bounces=", v)) bounces = std::max(0, std::atoi(v));
    else if (std::strcmp(flag, "--newgi") == 0) newgi = true;
    else if (flagValue(flag, "--camera-rays=", v)) return cameraRaysMode(v);
    else if (flagValue(flag, "--subdivs=", v)) subdivs = std::max(1, std::atoi(v));
    else if (flagValue(flag, "--image=", v)) imagePath = v;
    else if (std::strcmp(flag, "--best") == 0) best = true;
    else return false;
    return true;
  };
  return runBenchmarks(argc, argv, rounds, own, printTable);
}
