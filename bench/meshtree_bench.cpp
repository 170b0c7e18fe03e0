// Voxel ray-tracing trees over a generated cloud of spheres: the build time
// of the static tree (SDTree) and the motion-blur tree (MBTree) on one
// thread and on the thread manager's eight, and the rays per second of each
// tree. The ratio it is about is the build time on eight threads over the
// time on one (below 1 the parallel build pays its way).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "lumo/geometry/ray_hit.h"
#include "plugins/geometry/GeomMeshTest/mesh_test.h"
#include "utils/threads/thread_manager.h"

namespace {

using namespace LUtils;

constexpr int kCloudSpheres = 400;
constexpr int kCloudSegments = 32;
constexpr float kCloudFill = 60.0f;

// The spheres of a MeshTest merged into one voxel's channels.
struct Cloud {
  std::vector<float> vertices, velocities;
  std::vector<int32_t> faces;
  Cloud() {
    MeshTest mesh;
    mesh.setup(kCloudSpheres, 3.0f, kCloudSegments, kCloudFill);
    for (int i = 0; i < kCloudSpheres; i++) {
      MeshVoxel *v = mesh.getVoxel(i, nullptr);
      uint32_t nv = 0, nf = 0;
      const auto *p = static_cast<const float *>(v->channelData(MESH_CHANNEL_ID_VERTICES, 12, &nv));
      const auto *f = static_cast<const int32_t *>(v->channelData(MESH_CHANNEL_ID_FACES, 12, &nf));
      const int32_t base = int32_t(vertices.size() / 3);
      vertices.insert(vertices.end(), p, p + 3 * size_t(nv));
      for (uint32_t k = 0; k < 3 * nf; k++) faces.push_back(f[k] + base);
      for (uint32_t k = 0; k < nv; k++) velocities.insert(velocities.end(), {0.5f * float(i % 3), 0.0f, 0.25f});
      mesh.releaseVoxel(v, nullptr);
    }
  }
  void fill(MeshVoxel &v, bool moving) const {
    v.addChannel(MESH_CHANNEL_ID_VERTICES, 1, MESH_CHANNEL_VERTEX, 12, uint32_t(vertices.size() / 3), vertices.data());
    v.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, uint32_t(faces.size() / 3), faces.data());
    if (moving)
      v.addChannel(MESH_CHANNEL_ID_VELOCITIES, 0, MESH_CHANNEL_VERTEX, 12, uint32_t(velocities.size() / 3),
                   velocities.data());
  }
};

const Cloud &cloud() {
  static Cloud c;
  return c;
}

ThreadManager *threads() {
  static ThreadManager *m = newThreadManager();
  return m;
}

// state.range(0): 1 for the motion-blur tree; range(1): 8 threads, else 1.
void TreeBuild(benchmark::State &state) {
  const bool moving = state.range(0) != 0;
  ThreadManager *manager = state.range(1) == 8 ? threads() : nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    auto v = std::make_unique<MeshVoxel>();
    cloud().fill(*v, moving);
    state.ResumeTiming();
    benchmark::DoNotOptimize(v->buildTree(manager, moving ? 1 : 0, 0.0f, 1.0f));
    state.PauseTiming();
    v.reset();
    state.ResumeTiming();
  }
  state.counters["triangles"] = double(cloud().faces.size() / 3);
}

void TreeRays(benchmark::State &state) {
  const bool moving = state.range(0) != 0;
  MeshVoxel v;
  cloud().fill(v, moving);
  v.buildTree(threads(), moving ? 1 : 0, 0.0f, 1.0f);
  const int side = 256;
  int64_t rays = 0, hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < side; i++)
      for (int j = 0; j < side; j++) {
        RayHit ray;
        const Vector d(-0.4f + 0.8f * float(i) / side, -0.4f + 0.8f * float(j) / side, -1.0f);
        ray.init(Vector(0.0f, 0.0f, 80.0f), d, 0.0, 1e18, float((i + j) % 16) / 16.0f);
        hits += v.intersectTree(ray, 1);
        rays++;
      }
  }
  state.counters["rays/s"] = benchmark::Counter(double(rays), benchmark::Counter::kIsRate);
  state.counters["hit fraction"] = rays ? double(hits) / double(rays) : 0.0;
}

BENCHMARK(TreeBuild)->ArgsProduct({{0, 1}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TreeRays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
