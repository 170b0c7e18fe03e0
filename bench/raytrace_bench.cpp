// Ray throughput, tree build time and memory of the core's ray server against
// Embree 3, on the same meshes, the same rays (in the same layout for both:
// one array of origins and directions, from which each engine makes its own
// record as a renderer makes a ray it casts) and the same build
// quality (binned SAH without spatial splits, Embree's medium). What it is
// about are the ratios ours / Embree, measured in alternating rounds so that
// the load of a shared machine falls on both alike, and timed by the tracing
// threads' processor time, which other work on the machine hardly changes;
// the table at the end gives their medians. A hit/miss that differs from
// Embree's is counted. The builds run on one thread, on eight and on one a
// processor the process may run on, each engine on as many; the camera's rays also go as
// bundles of 4 x 4 pixels, ours through traceBundle, Embree's as its
// 16-ray packets.
//
// raytrace_bench [--rounds=N] [--quick] [Google Benchmark flags]
//   --rounds=N  rounds per case (default 5)
//   --quick     the 100k meshes only
// (--build-child=MESH,THREADS is how it runs its builds on fewer threads.)
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/bench_main.h"
#include "bench/raytrace_scenes.h"
#include "core/src/raytrace/core_ray_server.h"
#include "utils/threads/thread_manager.h"

namespace {

using LUtils::CoreRayServer;
using LUtils::RayHit;
using LUtils::Vector;

using Clock = BenchClock;

int rounds = 5;
bool quick = false;

using namespace bench_rays;

double threadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Runs trace(ray index, thread) for every ray of `count`, `passes` times, on
// `threads` threads taking chunks of 256 rays in turn. Answers the seconds
// the work would take with each thread on a core of its own: the threads'
// processor time over their number. On a machine other work also uses, this
// stays near what an idle machine gives where the wall-clock time does not.
double traceAll(int threads, size_t count, int passes, const std::function<void(size_t, int)> &trace) {
  const size_t chunk = 256, chunks = (count + chunk - 1) / chunk;
  std::atomic<size_t> next{0};
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<double> busy(size_t(threads), 0.0);
  auto work = [&](int thread) {
    ready.fetch_add(1);
    while (!go.load()) std::this_thread::yield();
    double start = threadSeconds();
    for (;;) {
      size_t c = next.fetch_add(1);
      if (c >= chunks * size_t(passes)) break;
      size_t first = (c % chunks) * chunk, last = std::min(count, first + chunk);
      for (size_t i = first; i < last; i++) trace(i, thread);
    }
    busy[size_t(thread)] = threadSeconds() - start;
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; t++) pool.emplace_back(work, t);
  while (ready.load() < threads - 1) std::this_thread::yield();
  go.store(true);
  work(0);
  for (auto &th : pool) th.join();
  double sum = 0;
  for (double b : busy) sum += b;
  return sum / threads;
}

// Everything the cases share, made on first use.
struct Fixture {
  LUtils::ThreadManager *tm = LUtils::newThreadManager();
  RTCDevice device = nullptr;
  std::vector<Mesh> meshes;
  std::vector<RaySet> rays;
  std::vector<std::unique_ptr<LumoScene>> lumo;
  std::vector<std::unique_ptr<EmbreeScene>> embree;

  static Fixture &get() {
    static Fixture f;
    return f;
  }
  Fixture() {
    device = rtcNewDevice(nullptr);
    rtcSetDeviceMemoryMonitorFunction(device, countEmbreeBytes, nullptr);
    for (int m = 0; m < (quick ? 2 : 4); m++) meshes.push_back(meshNumbered(m));
    rays.push_back(makeRays(true));
    rays.push_back(makeRays(false));
    lumo.resize(meshes.size());
    embree.resize(meshes.size());
  }
  void prepare(size_t mesh) {
    if (!lumo[mesh]) lumo[mesh] = std::make_unique<LumoScene>(meshes[mesh], tm);
    if (!embree[mesh]) embree[mesh] = std::make_unique<EmbreeScene>(device, meshes[mesh]);
  }
};

// What the table at the end shows.
struct Row {
  std::string what;
  double ours, theirs, ratio;
  long mismatches, oursWrong;
};
std::vector<Row> table;

// Moeller-Trumbore in double precision: whether the ray hits the face
// strictly in front of its origin. The judge of a hit/miss the two engines
// disagree on.
bool hitsInDouble(const Mesh &m, size_t face, const Vector &org, const Vector &dir) {
  const float *c = &m.corners[9 * face];
  double o[3] = {org.x, org.y, org.z}, d[3] = {dir.x, dir.y, dir.z}, e1[3], e2[3], s[3];
  for (int k = 0; k < 3; k++) {
    e1[k] = double(c[3 + k]) - c[k];
    e2[k] = double(c[6 + k]) - c[k];
    s[k] = o[k] - c[k];
  }
  const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
  const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  if (det == 0.0) return false;
  const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
  const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
  const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
  const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
  return u >= 0 && v >= 0 && u + v <= 1 && t > 0;
}

// One trace of a source ray by each engine, into a record of its own. Both
// answer hit (1) or miss (0).
int traceOurs(CoreRayServer &s, const SourceRay &ray, int thread, bool any) {
  RayHit r = ourRay(ray, thread);
  return any ? s.traceAnyHit(r) : s.traceRay(r);
}

int traceEmbree(RTCScene scene, const SourceRay &ray, bool any) {
  RTCRayHit r = embreeRay(ray);
  RTCIntersectContext ctx;
  rtcInitIntersectContext(&ctx);
  if (any) {
    rtcOccluded1(scene, &ctx, &r.ray);
    return r.ray.tfar < 0 ? 1 : 0;
  }
  rtcIntersect1(scene, &ctx, &r);
  return r.hit.geomID != RTC_INVALID_GEOMETRY_ID ? 1 : 0;
}

void BM_Trace(benchmark::State &state) {
  Fixture &f = Fixture::get();
  const size_t mesh = size_t(state.range(0)), set = size_t(state.range(1));
  const bool any = state.range(2) != 0;
  const int threads = int(state.range(3));
  // Callers that leave every ray's thread index at 0, as a plug-in's own
  // threads or a user of the C++ API may.
  const bool indexZero = state.range(4) != 0;
  if (mesh >= f.meshes.size()) {
    state.SkipWithError("mesh left out (--quick)");
    return;
  }
  f.prepare(mesh);
  CoreRayServer &ours = *f.lumo[mesh]->server;
  RTCScene theirs = f.embree[mesh]->scene;
  const RaySet &rs = f.rays[set];
  const size_t n = rs.rays.size();

  // Where the two disagree, the face one of them hit is tested in double
  // precision: a disagreement counts against ours when that test sides with
  // Embree.
  long mismatches = 0, oursWrong = 0;
  for (size_t i = 0; i < n; i++) {
    RayHit a = ourRay(rs.rays[i], 0);
    RTCRayHit b = embreeRay(rs.rays[i]);
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    rtcIntersect1(theirs, &ctx, &b);
    const bool theirHit = b.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    const bool ourHit = (any ? ours.traceAnyHit(a) : ours.traceRay(a)) != 0;
    if (ourHit == theirHit) continue;
    mismatches++;
    const size_t face = ourHit ? size_t(a.hitID - 1) : size_t(b.hit.primID);
    if (hitsInDouble(f.meshes[mesh], face, a.origin, a.direction) != ourHit) oursWrong++;
  }

  // Enough passes over the rays for about a fifth of a second per round.
  double once = traceAll(threads, n, 1, [&](size_t i, int) { traceEmbree(theirs, rs.rays[i], any); });
  int passes = std::max(1, int(0.2 / std::max(once, 1e-6)));
  std::vector<double> mine, other, ratio;
  for (auto _ : state) {
    for (int r = 0; r < rounds; r++) {
      double a = traceAll(threads, n, passes,
                          [&](size_t i, int t) { traceOurs(ours, rs.rays[i], indexZero ? 0 : t, any); });
      double b = traceAll(threads, n, passes, [&](size_t i, int) { traceEmbree(theirs, rs.rays[i], any); });
      double rays = double(n) * passes;
      mine.push_back(rays / a);
      other.push_back(rays / b);
      ratio.push_back(b / a);
    }
  }
  state.counters["ours_Mrays"] = median(mine) * 1e-6;
  state.counters["embree_Mrays"] = median(other) * 1e-6;
  state.counters["ratio"] = median(ratio);
  state.counters["mismatches"] = double(mismatches);
  state.counters["ours_wrong"] = double(oursWrong);
  char what[160];
  std::snprintf(what, sizeof what, "%-12s %-9s %-8s %d thread%s%s", f.meshes[mesh].name.c_str(), rs.name.c_str(),
                any ? "any" : "closest", threads, threads > 1 ? "s" : "", indexZero ? ", index 0" : "");
  table.push_back({what, median(mine) * 1e-6, median(other) * 1e-6, median(ratio), mismatches, oursWrong});
}

void BM_Bundle(benchmark::State &state) {
  Fixture &f = Fixture::get();
  const size_t mesh = size_t(state.range(0));
  const int threads = int(state.range(1));
  if (mesh >= f.meshes.size()) {
    state.SkipWithError("mesh left out (--quick)");
    return;
  }
  f.prepare(mesh);
  CoreRayServer &ours = *f.lumo[mesh]->server;
  RTCScene theirs = f.embree[mesh]->scene;
  const RaySet &rs = f.rays[0];
  const size_t tiles = rs.rays.size() / bundleRays;

  // A bundle's answers are those of its rays traced one at a time; where
  // one differs from Embree's packet, the double-precision test judges.
  long mismatches = 0, oursWrong = 0, notSingle = 0;
  for (size_t t = 0; t < tiles; t++) {
    OurBundle b(rs, t, 0);
    ours.traceBundle(b.rays);
    long theirHit[bundleRays];
    traceEmbreePacket(theirs, rs, t, theirHit);
    for (int k = 0; k < bundleRays; k++) {
      RayHit single = ourRay(rs.rays[tileRay(t, k)], 0);
      ours.traceRay(single);
      const LUtils::RayBundleArrays<bundleRays> &a = b.arrays;
      if (single.hitPrim != a.hitPrim[k] || single.faceTag != a.faceTag[k] || single.hitDist != a.hitDist[k] ||
          single.w1 != a.w1[k])
        notSingle++;
      const bool ourHit = a.hitPrim[k] != nullptr;
      if (ourHit == (theirHit[k] != 0)) continue;
      mismatches++;
      const size_t face = ourHit ? size_t(a.hitID[k] - 1) : size_t(theirHit[k] - 1);
      if (hitsInDouble(f.meshes[mesh], face, a.origin[k], a.direction[k]) != ourHit) oursWrong++;
    }
  }
  if (notSingle) {
    state.SkipWithError("a bundle's answer differs from its ray's traced alone");
    return;
  }

  double once = traceAll(threads, tiles, 1, [&](size_t i, int) { traceEmbreePacket(theirs, rs, i); });
  int passes = std::max(1, int(0.2 / std::max(once, 1e-6)));
  std::vector<double> mine, other, ratio;
  for (auto _ : state) {
    for (int r = 0; r < rounds; r++) {
      double a = traceAll(threads, tiles, passes, [&](size_t i, int t) { traceOurBundle(ours, rs, i, t); });
      double b = traceAll(threads, tiles, passes, [&](size_t i, int) { traceEmbreePacket(theirs, rs, i); });
      double rays = double(tiles) * bundleRays * passes;
      mine.push_back(rays / a);
      other.push_back(rays / b);
      ratio.push_back(b / a);
    }
  }
  state.counters["ours_Mrays"] = median(mine) * 1e-6;
  state.counters["embree_Mrays"] = median(other) * 1e-6;
  state.counters["ratio"] = median(ratio);
  char what[160];
  std::snprintf(what, sizeof what, "%-12s coherent bundles of 16  %d thread%s", f.meshes[mesh].name.c_str(), threads,
                threads > 1 ? "s" : "");
  table.push_back({what, median(mine) * 1e-6, median(other) * 1e-6, median(ratio), mismatches, oursWrong});
}

// Both builds of a mesh, `rounds` times in turns: the median times (ms), the
// median ratio and the bytes per triangle (ours, Embree's scene, its tree).
struct BuildRow {
  double ours, theirs, ratio, ourBytes, theirBytes, theirTreeBytes;
};
BuildRow measureBuilds(const Mesh &m, RTCDevice device, LUtils::ThreadManager *tm, int threads) {
  std::vector<double> mine, other, ratio;
  BuildRow row{};
  for (int r = 0; r < rounds; r++) {
    Clock::time_point t0 = Clock::now();
    {
      LumoScene s(m, tm, threads);
      mine.push_back(secondsSince(t0));
      row.ourBytes = s.bytesPerTriangle(m);
    }
    t0 = Clock::now();
    {
      EmbreeScene s(device, m);
      other.push_back(secondsSince(t0));
      row.theirBytes = double(s.bytes) / double(m.faces());
      row.theirTreeBytes = double(s.bytes - s.bufferBytes) / double(m.faces());
    }
    ratio.push_back(mine.back() / other.back());
  }
  row.ours = median(mine) * 1e3;
  row.theirs = median(other) * 1e3;
  row.ratio = median(ratio);
  return row;
}

// A device's thread count holds for every Embree device of the process, so
// a build on fewer threads than the machine's runs in a process of its own:
// this program again with --build-child=MESH,THREADS, which prints its row.
int buildChild(const char *spec) {
  int mesh = 0, threads = 1;
  if (std::sscanf(spec, "%d,%d", &mesh, &threads) != 2 || mesh < 0 || mesh > 3 || threads < 1) {
    std::fprintf(stderr, "raytrace_bench: --build-child=%s: expected MESH,THREADS\n", spec);
    return 2;
  }
  const std::string config = "threads=" + std::to_string(threads);
  RTCDevice device = rtcNewDevice(config.c_str());
  rtcSetDeviceMemoryMonitorFunction(device, countEmbreeBytes, nullptr);
  LUtils::ThreadManager *tm = LUtils::newThreadManager();
  const BuildRow r = measureBuilds(meshNumbered(mesh), device, tm, threads);
  std::printf("build %.6f %.6f %.6f %.6f %.6f %.6f\n", r.ours, r.theirs, r.ratio, r.ourBytes, r.theirBytes,
              r.theirTreeBytes);
  LUtils::deleteThreadManager(tm);
  rtcReleaseDevice(device);
  return 0;
}

bool runBuildChild(int mesh, int threads, BuildRow &row) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  char command[4200];
  std::snprintf(command, sizeof command, "'%s' --build-child=%d,%d --rounds=%d", self, mesh, threads, rounds);
  FILE *child = popen(command, "r");
  if (!child) return false;
  char line[512];
  bool found = false;
  while (std::fgets(line, sizeof line, child))
    if (std::sscanf(line, "build %lf %lf %lf %lf %lf %lf", &row.ours, &row.theirs, &row.ratio, &row.ourBytes,
                    &row.theirBytes, &row.theirTreeBytes) == 6)
      found = true;
  return pclose(child) == 0 && found;
}

void BM_Build(benchmark::State &state) {
  Fixture &f = Fixture::get();
  const size_t mesh = size_t(state.range(0));
  // 0: a thread a processor this process may run on, in this process.
  const int threads = state.range(1) > 0 ? int(state.range(1)) : buildThreads;
  if (mesh >= f.meshes.size()) {
    state.SkipWithError("mesh left out (--quick)");
    return;
  }
  const Mesh &m = f.meshes[mesh];
  BuildRow row{};
  for (auto _ : state) {
    if (state.range(1) == 0) {
      row = measureBuilds(m, f.device, f.tm, threads);
    } else if (!runBuildChild(int(mesh), threads, row)) {
      state.SkipWithError("the build child failed");
      return;
    }
  }
  state.counters["ours_ms"] = row.ours;
  state.counters["embree_ms"] = row.theirs;
  state.counters["ratio"] = row.ratio;
  state.counters["ours_B_per_tri"] = row.ourBytes;
  state.counters["embree_B_per_tri"] = row.theirBytes;
  char what[160];
  std::snprintf(what, sizeof what, "%-12s build, ms (%d thread%s)", m.name.c_str(), threads, threads > 1 ? "s" : "");
  table.push_back({what, row.ours, row.theirs, row.ratio, 0, 0});
  // The trees do not depend on the threads: their bytes are given once.
  if (state.range(1) != 0) return;
  std::snprintf(what, sizeof what, "%-12s bytes per triangle", m.name.c_str());
  table.push_back({what, row.ourBytes, row.theirBytes, row.ourBytes / row.theirBytes, 0, 0});
  std::snprintf(what, sizeof what, "%-12s bytes per triangle, Embree's tree alone", m.name.c_str());
  table.push_back({what, row.ourBytes, row.theirTreeBytes, row.ourBytes / row.theirTreeBytes, 0, 0});
}

// Arguments: mesh (0 sphere 100k, 1 soup 100k, 2 sphere 4M, 3 soup 4M), rays
// (0 coherent, 1 random), any hit (0 closest, 1 any), threads, and whether
// the callers (plain std::threads) leave the rays' thread index at 0.
void traceArgs(benchmark::internal::Benchmark *b) {
  b->ArgNames({"mesh", "rays", "any", "threads", "index0"});
  for (int m = 0; m < 4; m++)
    for (int r = 0; r < 2; r++)
      for (int a = 0; a < 2; a++)
        for (int t : {1, 8}) b->Args({m, r, a, t, 0});
  for (int r = 0; r < 2; r++) b->Args({0, r, 0, 8, 1});
}

// Arguments: mesh, threads.
void bundleArgs(benchmark::internal::Benchmark *b) {
  b->ArgNames({"mesh", "threads"});
  for (int m = 0; m < 4; m++)
    for (int t : {1, 8}) b->Args({m, t});
}

// Arguments: mesh, build threads (0: one a processor this process may run on).
void buildArgs(benchmark::internal::Benchmark *b) {
  b->ArgNames({"mesh", "threads"});
  for (int m = 0; m < 4; m++)
    for (int t : {1, 8, 0}) b->Args({m, t});
}

BENCHMARK(BM_Trace)->Apply(traceArgs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bundle)->Apply(bundleArgs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build)->Apply(buildArgs)->Iterations(1)->Unit(benchmark::kMillisecond);

void printTable() {
  std::printf("\nours / Embree 3 (medians of %d alternating rounds)\n", rounds);
  std::printf("%-52s %12s %12s %8s %9s %11s\n", "case", "ours", "Embree", "ratio", "mismatch", "ours wrong");
  for (const Row &r : table)
    std::printf("%-52s %12.3f %12.3f %8.3f %9ld %11ld\n", r.what.c_str(), r.ours, r.theirs, r.ratio, r.mismatches,
                r.oursWrong);
  std::printf("(trace and bundle rows: million rays per second, ratio ours / Embree, hit/miss answers that differ\n"
              " from Embree's and how many of those a double-precision test of the face sides against ours with;\n"
              " bundles: ours through traceBundle, each answer also checked against its ray traced alone, Embree's\n"
              " 16-ray packets; build rows: ratio of times, each engine on the threads given; byte rows: ratio of bytes)\n");
}

} // namespace

int main(int argc, char **argv) {
  const char *child = nullptr;
  for (int i = 1; i < argc; i++) {
    const char *v;
    if (flagValue(argv[i], "--rounds=", v)) rounds = std::max(1, std::atoi(v));
    if (flagValue(argv[i], "--build-child=", v)) child = v;
  }
  if (child) return buildChild(child);
  auto own = [](const char *flag) { return std::strcmp(flag, "--quick") == 0 && (quick = true); };
  return runBenchmarks(argc, argv, rounds, own, printTable);
}
