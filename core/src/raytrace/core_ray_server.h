// CoreRayServer: the core's own ray server. Geometry registers through
// RayServerInterface; the render loop traces rays through traceRay.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/src/raytrace/on_demand_raycaster.h"
#include "core/src/raytrace/primitive_set.h"
#include "core/src/raytrace/triangle_sets.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/lumo_params.h"

namespace LUtils {

// Registration, build, collapseAll and freeTree run on the compile thread
// while no ray is traced. traceRay and traceBundle run on any number of render
// threads between build and the next freeTree; ids may be taken from any
// thread at any time. Each frame: register, build, trace, collapseAll, then
// the generators' clearGeometry, then freeTree.
class CoreRayServer : public RayServerInterface {
public:
  CoreRayServer();
  ~CoreRayServer() override;

  int addTriangle(GeometryGenerator *owner, int index, const float corners[9]) override;
  int addMovingTriangle(GeometryGenerator *owner, int index, const float start[9], const float end[9], float t0,
                        float t1) override;
  int addPrimitive(StaticPrimitive *prim, GeometryGenerator *owner, int index) override;
  int addMovingPrimitive(MovingPrimitive *prim, GeometryGenerator *owner, int index) override;
  int addInfinitePrimitive(InfinitePrimitive *prim, GeometryGenerator *owner, int index) override;
  int build(int threadCount, int reserved, ProgressCallback *progress, ThreadManager *threadManager) override;
  float *getBounds(float *box) override;
  void reserved9() override {}
  void freeTree() override;
  int reserved11(void *, void *, void *, void *, void *) override { return 0; }
  uint64_t memoryInUse() override;
  // The sum of the per-thread counts: exact for any callers, whatever
  // thread index their rays carry.
  uint64_t raysTraced() override;
  // Of those, the rays whose static triangles' part traceAhead gave.
  uint64_t raysTracedAhead();
  int nextTag() override;
  int reserveTags(int n) override;
  int addTriangles(GeometryGenerator *owner, int firstIndex, int count, const float *corners) override;
  int addTrianglesFrom(GeometryGenerator *owner, int firstIndex, int count, const TriangleCornerSource &source,
                       ThreadManager *threadManager, int threadCount) override;

  // Tree tuning (the render settings' maxLevels, minLeafSize, faceLevelCoef).
  void setBuildSettings(const BvhBuildSettings &settings);
  // Tree tuning and the on-demand memory limit from the render parameters.
  void setRaycasterParams(const LumoParams::Raycaster &params);
  // The on-demand memory limit in megabytes (dynMemLimit), or in bytes.
  void setDynamicMemoryLimit(uint32_t megabytes) { raycaster_.setMemoryLimit(uint64_t(megabytes) << 20); }
  void setDynamicMemoryLimitBytes(uint64_t bytes) { raycaster_.setMemoryLimit(bytes); }

  // Nearest hit along the ray, written into it; 1 on a hit. Each ray counts
  // once in raysTraced, on the counter of the thread that traces it.
  int traceRay(RayHit &ray);
  // Whether anything lies strictly inside the ray's range: 1, with the first
  // hit found (not necessarily the nearest) written into the ray, or 0.
  // Counts in raysTraced as traceRay does.
  int traceAnyHit(RayHit &ray);
  // traceRay for every ray of the bundle, writing the hits back.
  void traceBundle(RayBundle &rays);
  // Whether traceAhead walks the tree by packets: a built tree of static
  // triangles on the AVX2 path. Elsewhere there is nothing to gain by it.
  bool tracesAhead() const { return built_ && (filled_ & staticTriangleStore) && path_ == SimdPath::avx2; }
  // The static triangles' part of traceRay for `count` fresh rays (as
  // RayHit::init leaves them), by packets: their nearest hits among those
  // triangles, written into them. Not counted in raysTraced: a ray counts
  // when traceRay finishes it. Any render thread, as traceRay.
  void traceAhead(RayHit *rays, int count) const;
  // traceRay, with the static triangles' part taken from `ahead` where it
  // holds the same query as `ray` (the same fields that traceAhead read,
  // `ray` fresh) and walked otherwise; the answer is the same either way.
  int traceRay(RayHit &ray, const RayHit *ahead);
  // The instruction set the box tests use; the best one the processor has
  // unless set otherwise (call it while no ray is traced).
  void setSimdPath(SimdPath path) { path_ = path; }
  SimdPath simdPath() const { return path_; }
  // Collapses every expanded primitive; call before the generators' clearGeometry.
  void collapseAll(int threadIndex = 0) { raycaster_.collapseAll(threadIndex); }

  OnDemandRaycaster &raycaster() { return raycaster_; }
  const StaticTriangleSet &staticTriangles() const { return staticTris_; }
  const PrimitiveSet<StaticBox> &staticPrimitives() const { return staticPrims_; }

private:
  // One counter per tracing thread, each on its own cache line, so that no
  // two threads write one line per ray. A thread's slot is the number it
  // holds while it lives (a thread-local), the same for every server; a
  // thread that finds every slot taken counts on the shared one, with a
  // locked add.
  struct alignas(64) RayCounter {
    std::atomic<uint64_t> rays{0};
    std::atomic<uint64_t> ahead{0};
  };
  static constexpr int counterSlots = 128;

  // Which stores have a tree to walk, set by build.
  enum Store {
    staticTriangleStore = 1,
    movingTriangleStore = 2,
    staticPrimitiveStore = 4,
    movingPrimitiveStore = 8,
  };

  int trace(RayHit &ray, bool anyHit);
  // Adds n rays to the calling thread's counter (ahead: those traced ahead).
  void countRays(uint64_t n, bool ahead = false);
  // The thread's first ray, or one of a thread past the last slot.
  __attribute__((noinline)) void countRaysSlowly(uint64_t n, bool ahead);
  // Every store in turn: the trace of a ray that may meet more than static
  // triangles. Kept apart so that the trace of one that cannot stays small.
  // With staticDone the ray holds the static triangles' answer already
  // (staticHit: whether they gave a hit).
  __attribute__((noinline)) int traceStores(RayHit &ray, bool anyHit, bool staticDone = false, bool staticHit = false);

  std::atomic<int> ids_{1};
  RayCounter counters_[counterSlots];
  RayCounter sharedCounter_;
  SimdPath path_ = bestSimdPath();
  BvhBuildSettings settings_;
  StaticTriangleSet staticTris_;
  MovingTriangleSet movingTris_;
  PrimitiveSet<StaticBox> staticPrims_;
  PrimitiveSet<MovingBox> movingPrims_;
  std::vector<InfinitePrimitive *> infinite_;
  OnDemandRaycaster raycaster_;
  unsigned filled_ = 0;
  // Only static triangles to meet: a ray needs no other store's set-up.
  bool staticTrianglesOnly_ = false;
  bool built_ = false;
};

} // namespace LUtils
