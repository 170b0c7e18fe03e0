// RayServerInterface: how geometry reaches the core's ray tracing. Generators
// register triangles and primitives at compile time; the core builds the tree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumo/geometry/dynamic_primitive.h"

namespace LUtils {

class ProgressCallback;
class ThreadManager;

// The corners of a run of static triangles, written where the ray server
// keeps them (see RayServerInterface::addTrianglesFrom).
class TriangleCornerSource {
public:
  // The corners of the run's triangles [first, first + count), nine floats
  // each as addTriangle takes them, into out. Called on any thread, for
  // disjoint ranges at the same time; a triangle's corners must not depend on
  // the range it comes in.
  virtual void corners(size_t first, size_t count, float *out) const = 0;

protected:
  ~TriangleCornerSource() = default;
};

// The sequence's ray server (the core's own unless a plug-in installs one).
// Registration, build and freeTree run on the one compile thread while no ray
// is traced; tracing and the id operations may run on any thread. Triangles
// are copied; primitives are referenced, not owned, and must live until
// freeTree. Indices (tags) come from one 32-bit counter that starts at 1 and
// is shared with the on-demand raycaster.
class RayServerInterface {
public:
  virtual ~RayServerInterface() = default;
  // A static triangle: three corners x, y, z in order (world units).
  virtual int addTriangle(GeometryGenerator *owner, int index, const float corners[9]) = 0;
  // A triangle moving linearly from `start` at t0 to `end` at t1; it exists for
  // ray times t0 <= t < t1 (times normalised to the frame).
  virtual int addMovingTriangle(GeometryGenerator *owner, int index, const float start[9], const float end[9], float t0,
                                float t1) = 0;
  // A bounded primitive; sets its owner (when owner is not null) and id.
  virtual int addPrimitive(StaticPrimitive *prim, GeometryGenerator *owner, int index) = 0;
  virtual int addMovingPrimitive(MovingPrimitive *prim, GeometryGenerator *owner, int index) = 0;
  // An unbounded primitive, tested for every ray; sets its owner and id.
  virtual int addInfinitePrimitive(InfinitePrimitive *prim, GeometryGenerator *owner, int index) = 0;
  // Builds the tree over everything registered; threadCount > 1 builds on the
  // thread manager's threads. The second argument is unused.
  virtual int build(int threadCount, int reserved, ProgressCallback *progress, ThreadManager *threadManager) = 0;
  // Scene box (min x, y, z, max x, y, z) into `box`; returns `box`.
  virtual float *getBounds(float *box) = 0;
  // Reserved slots: nothing, 0.
  virtual void reserved9() {}
  // Drops the tree and everything registered; the counter restarts at 1.
  virtual void freeTree() = 0;
  virtual int reserved11(void *, void *, void *, void *, void *) { return 0; }
  // Bytes held by the tree and by expanded on-demand geometry.
  virtual uint64_t memoryInUse() = 0;
  virtual uint64_t raysTraced() = 0;
  // One new index.
  virtual int nextTag() = 0;
  // The first of n consecutive indices; n = 0 answers the next one and takes none.
  virtual int reserveTags(int n) = 0;
  // `count` static triangles at once, nine floats each (as addTriangle), with
  // indices firstIndex, firstIndex + 1, ...; answers how many were taken. A
  // server that has nothing faster registers them one by one.
  virtual int addTriangles(GeometryGenerator *owner, int firstIndex, int count, const float *corners) {
    if (!corners || count < 0) return 0;
    int taken = 0;
    for (int i = 0; i < count; i++) taken += addTriangle(owner, firstIndex + i, corners + 9 * size_t(i)) ? 1 : 0;
    return taken;
  }
  // `count` static triangles with indices firstIndex, firstIndex + 1, ...,
  // whose corners `source` writes straight into the server's store, on up to
  // threadCount threads of threadManager (the calling thread alone when it is
  // null); answers how many were taken. The server holds the same triangles
  // on any thread count. -1: this server has no such fill, and the caller
  // hands the corners to addTriangles instead (a count of 0 asks only that).
  virtual int addTrianglesFrom(GeometryGenerator *owner, int firstIndex, int count, const TriangleCornerSource &source,
                               ThreadManager *threadManager, int threadCount) {
    (void)owner, (void)firstIndex, (void)count, (void)source, (void)threadManager, (void)threadCount;
    return -1;
  }
};

} // namespace LUtils
