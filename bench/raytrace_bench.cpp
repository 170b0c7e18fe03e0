// Ray throughput and build time of the core's ray server against Embree 3 on
// the same meshes and rays: the ratio of rays per second is what it is about.
// A run whose hit counts differ from Embree's by more than 0.1% is an error.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "core/src/raytrace/core_ray_server.h"
#include "utils/threads/thread_manager.h"

namespace {

using LUtils::CoreRayServer;
using LUtils::RayHit;
using LUtils::Vector;

struct Mesh {
  std::vector<float> vertices;      // x, y, z per vertex
  std::vector<uint32_t> triangles;  // three vertex indices per face
  size_t faces() const { return triangles.size() / 3; }
};

// A UV sphere of radius 1 with about 100k faces.
Mesh sphereMesh() {
  Mesh m;
  const int rings = 158, segments = 320;
  for (int i = 0; i <= rings; i++) {
    double th = M_PI * i / rings;
    for (int j = 0; j < segments; j++) {
      double ph = 2 * M_PI * j / segments;
      m.vertices.insert(m.vertices.end(), {float(std::sin(th) * std::cos(ph)), float(std::sin(th) * std::sin(ph)),
                                           float(std::cos(th))});
    }
  }
  for (int i = 0; i < rings; i++)
    for (int j = 0; j < segments; j++) {
      uint32_t a = i * segments + j, b = i * segments + (j + 1) % segments;
      uint32_t c = a + segments, d = b + segments;
      if (i > 0) m.triangles.insert(m.triangles.end(), {a, b, d});
      if (i < rings - 1) m.triangles.insert(m.triangles.end(), {a, d, c});
    }
  return m;
}

// 100k small random triangles in a cube of side 2.
Mesh soupMesh() {
  Mesh m;
  std::mt19937 g(42);
  std::uniform_real_distribution<float> pos(-1, 1), off(-0.02f, 0.02f);
  for (uint32_t f = 0; f < 100000; f++) {
    float cx = pos(g), cy = pos(g), cz = pos(g);
    for (int k = 0; k < 3; k++) {
      m.vertices.insert(m.vertices.end(), {cx + off(g), cy + off(g), cz + off(g)});
      m.triangles.push_back(3 * f + k);
    }
  }
  return m;
}

// Coherent: a 512 x 512 pinhole camera looking at the origin. Random: origins
// on a sphere of radius 3 aimed at random points of the mesh's cube.
std::vector<RayHit> makeRays(bool coherent) {
  std::vector<RayHit> rays;
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(-1, 1);
  const int side = 512;
  for (int i = 0; i < side * side; i++) {
    RayHit r;
    if (coherent) {
      float x = (float(i % side) + 0.5f) / side * 2 - 1, y = (float(i / side) + 0.5f) / side * 2 - 1;
      r.init(Vector(0, 0, 4), Vector(x * 0.35f, y * 0.35f, -1), 0, 1e30);
    } else {
      Vector o(u(g), u(g), u(g)), t(u(g), u(g), u(g));
      float len = o.length();
      o = o * (3.0f / (len > 0 ? len : 1.0f));
      r.init(o, t - o, 0, 1e30);
    }
    rays.push_back(r);
  }
  return rays;
}

struct LumoScene {
  std::unique_ptr<CoreRayServer> server;
  explicit LumoScene(const Mesh &m, LUtils::ThreadManager *tm) : server(new CoreRayServer) {
    for (size_t f = 0; f < m.faces(); f++) {
      float c[9];
      for (int k = 0; k < 3; k++)
        for (int a = 0; a < 3; a++) c[3 * k + a] = m.vertices[3 * m.triangles[3 * f + k] + a];
      server->addTriangle(nullptr, int(f) + 1, c);
    }
    int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    server->build(threads, 0, nullptr, tm);
  }
  bool trace(const RayHit &ray) {
    RayHit r = ray;
    return server->traceRay(r) != 0;
  }
};

struct EmbreeScene {
  RTCDevice device;
  RTCScene scene;
  explicit EmbreeScene(const Mesh &m) {
    device = rtcNewDevice(nullptr);
    scene = rtcNewScene(device);
    RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    float *v = static_cast<float *>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                            3 * sizeof(float), m.vertices.size() / 3));
    std::copy(m.vertices.begin(), m.vertices.end(), v);
    uint32_t *t = static_cast<uint32_t *>(
        rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), m.faces()));
    std::copy(m.triangles.begin(), m.triangles.end(), t);
    rtcCommitGeometry(geom);
    rtcAttachGeometry(scene, geom);
    rtcReleaseGeometry(geom);
    rtcCommitScene(scene);
  }
  ~EmbreeScene() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }
  bool trace(const RayHit &ray) {
    RTCRayHit rh;
    rh.ray.org_x = ray.origin.x;
    rh.ray.org_y = ray.origin.y;
    rh.ray.org_z = ray.origin.z;
    rh.ray.dir_x = ray.direction.x;
    rh.ray.dir_y = ray.direction.y;
    rh.ray.dir_z = ray.direction.z;
    rh.ray.tnear = 0.0f;
    rh.ray.tfar = INFINITY;
    rh.ray.time = 0.0f;
    rh.ray.mask = 0xFFFFFFFFu;
    rh.ray.id = 0;
    rh.ray.flags = 0;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    rtcIntersect1(scene, &ctx, &rh);
    return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
  }
};

// Meshes, scenes and ray sets are made once and shared by the benchmarks.
struct Fixture {
  LUtils::ThreadManager *tm = LUtils::newThreadManager();
  Mesh meshes[2] = {sphereMesh(), soupMesh()};
  std::vector<RayHit> rays[2] = {makeRays(true), makeRays(false)};
  std::unique_ptr<LumoScene> lumo[2];
  std::unique_ptr<EmbreeScene> embree[2];

  static Fixture &get() {
    static Fixture f;
    return f;
  }
  template <class Scene>
  long countHits(Scene &s, int ray) {
    long n = 0;
    for (const RayHit &r : rays[ray]) n += s.trace(r);
    return n;
  }
  void prepare(int mesh) {
    if (!lumo[mesh]) lumo[mesh] = std::make_unique<LumoScene>(meshes[mesh], tm);
    if (!embree[mesh]) embree[mesh] = std::make_unique<EmbreeScene>(meshes[mesh]);
  }
  // Empty when both agree within 0.1%, else the reason.
  std::string agreement(int mesh, int ray) {
    prepare(mesh);
    long a = countHits(*lumo[mesh], ray), b = countHits(*embree[mesh], ray);
    double diff = std::fabs(double(a - b)) / double(std::max(1L, b));
    if (diff <= 1e-3) return {};
    return "hit counts differ: lumo " + std::to_string(a) + ", embree " + std::to_string(b);
  }
};

template <class Trace>
void traceLoop(benchmark::State &state, int mesh, int ray, Trace &&trace) {
  Fixture &f = Fixture::get();
  std::string err = f.agreement(mesh, ray);
  if (!err.empty()) {
    state.SkipWithError(err.c_str());
    return;
  }
  const std::vector<RayHit> &rays = f.rays[ray];
  size_t i = 0;
  long hits = 0;
  for (auto _ : state) {
    hits += trace(rays[i]);
    if (++i == rays.size()) i = 0;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
  state.counters["rays/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LumoTrace(benchmark::State &state) {
  int mesh = int(state.range(0)), ray = int(state.range(1));
  Fixture &f = Fixture::get();
  f.prepare(mesh);
  traceLoop(state, mesh, ray, [&](const RayHit &r) { return f.lumo[mesh]->trace(r); });
}

void BM_EmbreeTrace(benchmark::State &state) {
  int mesh = int(state.range(0)), ray = int(state.range(1));
  Fixture &f = Fixture::get();
  f.prepare(mesh);
  traceLoop(state, mesh, ray, [&](const RayHit &r) { return f.embree[mesh]->trace(r); });
}

void BM_LumoBuild(benchmark::State &state) {
  Fixture &f = Fixture::get();
  for (auto _ : state) LumoScene s(f.meshes[state.range(0)], f.tm);
  state.counters["faces"] = double(f.meshes[state.range(0)].faces());
}

void BM_EmbreeBuild(benchmark::State &state) {
  Fixture &f = Fixture::get();
  for (auto _ : state) EmbreeScene s(f.meshes[state.range(0)]);
  state.counters["faces"] = double(f.meshes[state.range(0)].faces());
}

// Arguments: mesh (0 sphere, 1 random soup), rays (0 coherent, 1 random).
void traceArgs(benchmark::internal::Benchmark *b) {
  b->ArgNames({"mesh", "rays"});
  for (int m = 0; m < 2; m++)
    for (int r = 0; r < 2; r++) b->Args({m, r});
}

BENCHMARK(BM_LumoTrace)->Apply(traceArgs);
BENCHMARK(BM_EmbreeTrace)->Apply(traceArgs);
BENCHMARK(BM_LumoBuild)->ArgName("mesh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeBuild)->ArgName("mesh")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
