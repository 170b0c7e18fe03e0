// The ray server's triangle stores: static and moving triangles as the
// records hits point at, in the order of their tree's leaves; static ones
// also as the blocks of corners their leaf test reads.
#pragma once

#include <vector>

#include "core/src/raytrace/bvh_builder.h"
#include "core/src/raytrace/corner_fixes.h"
#include "core/src/raytrace/store_arrays.h"
#include "core/src/raytrace/watertight.h"
#include "core/src/raytrace/wide_packet.h"
#include "core/src/raytrace/wide_traversal.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/ray_server_triangle.h"

namespace LUtils {

// Four triangles of one leaf as the leaf tests read them: the registered
// corners lane by lane, c[3 * corner + axis][lane], the ids, and the record
// of lane 0 (the others follow it), so that a hit needs nothing else. The
// records read their corners from here (the blocks lie before the records,
// in one piece of memory): each triangle is kept once. Lanes
// a leaf does not fill hold zeros and id -1. Packed: the rows are read with
// unaligned loads.
struct TriangleBlock {
  float c[9][4];
  int id[4];
  uint32_t firstRecord;
};

// Filled on the compile thread, built once, then read by any number of
// render threads. Registration only appends the corners; the build makes the
// blocks and records in leaf order on the build's threads, and the tree's
// leaves index blocks. Triangles with non-finite corners stay registered
// (after the others) but are left out of the tree.
class StaticTriangleSet {
public:
  void add(GeometryGenerator *owner, int index, const float corners[9]);
  // `count` triangles with ids firstIndex, firstIndex + 1, ...; nine floats each.
  void addMany(GeometryGenerator *owner, int firstIndex, int count, const float *corners);
  // `count` triangles whose corners `source` writes into the store on up to
  // `threads` threads of `manager`; the same store as addMany of the corners.
  void addFrom(GeometryGenerator *owner, int firstIndex, int count, const TriangleCornerSource &source,
               ThreadManager *manager, int threads);
  void build(const BvhBuildSettings &settings, BuildTasks &tasks);
  // The nearest hit (any hit when tr.anyHit) into the ray; true on a hit.
  bool intersect(RayHit &ray, const TraversalRay &tr, LazyWatertightRay &exact) const;
  // The same on the AVX2 path for a ray that meets nothing else: the ray's
  // set-up made in AVX2 code too. Call only where the processor has AVX2.
  bool intersectAvx2(RayHit &ray, bool anyHit) const;
  // intersectAvx2 for each of `count` rays (at most frustumLanes), those of
  // one octant of directions walking the tree together. The same hits as
  // one at a time, ties included: each store reports the first of its hits
  // in TriangleHitOrder.
  void intersectPacketAvx2(RayHit *rays, int count, bool anyHit) const;
  void clear();
  size_t size() const { return registered_; }
  const StaticBox &bounds() const { return bvh_.bounds; }
  uint64_t bytes() const;

  const TriangleBlock *blocks() const { return blocks_; }
  size_t blockCount() const { return blockCount_; }
  // The record of a block's lane.
  const RayServerTriangle &record(uint32_t block, unsigned lane) const {
    return records_[blocks_[block].firstRecord + lane];
  }

private:
  struct Pending {
    float c[9];
    int id;
    GeometryGenerator *owner;
  };

  void takeBackRecords();
  // Room for `blocks` blocks of the tree, then one for each of `leftOut`
  // triangles left out of it, then the records of `placed` + `leftOut`.
  void allocate(size_t blocks, size_t leftOut, size_t placed);
  void release();
  void makeBlocks(BuildTasks &tasks, const BuildRefs &refs, const std::vector<uint32_t> &refused);
  // The blocks from `block` on and the records of the leaf of `count`
  // references from `first`.
  void makeLeafBlocks(const BuildRefs &refs, uint32_t first, uint32_t count, uint32_t block);
  template <class Fn> void eachLeaf(BuildTasks &tasks, Fn &&fn);

  BlockList<Pending> pending_;
  // The blocks in leaf order, then a block for each of those left out (in
  // lane 0), then the records in leaf order, then those left out.
  LargeArray<unsigned char> region_;
  TriangleBlock *blocks_ = nullptr;
  RayServerTriangle *records_ = nullptr;
  size_t blockCount_ = 0;
  size_t registered_ = 0;
  size_t leftOut_ = 0;
  WideBvh bvh_;
};

// Moving triangles in a tree over their swept boxes, tested at the ray's time
// with the corners interpolated in double precision.
class MovingTriangleSet {
public:
  void add(GeometryGenerator *owner, int index, const float start[9], const float end[9], float t0, float t1);
  void build(const BvhBuildSettings &settings, BuildTasks &tasks);
  bool intersect(RayHit &ray, const TraversalRay &tr, LazyWatertightRay &exact) const;
  void clear();
  size_t size() const { return registered_; }
  const StaticBox &bounds() const { return bvh_.bounds; }
  uint64_t bytes() const;

private:
  struct Pending {
    float s[9], e[9];
    float t0, t1;
    int id;
    GeometryGenerator *owner;
  };

  void takeBackRecords();
  void corners(size_t record, float s[9], float e[9]) const;

  BlockList<Pending> pending_;
  std::vector<RayServerMovingTriangle> records_;
  size_t registered_ = 0;
  size_t inTree_ = 0;
  CornerFixes<12> fixes_;
  WideBvh bvh_;
};

// The nine floats of a moving triangle at time t: s * (1 - f) + e * f with
// f = (t - t0) / (t1 - t0), in the precision of Real.
template <class Real>
inline void movingCornersAt(const float *s, const float *e, float t0, float t1, float t, Real out[9]) {
  Real f = (Real(t) - Real(t0)) / (Real(t1) - Real(t0));
  for (int k = 0; k < 9; k++) out[k] = Real(s[k]) * (Real(1) - f) + Real(e[k]) * f;
}

// The boxes of a triangle's parts below and above an axis plane, clipped to
// `box` (the reference's current box).
void splitTriangleBox(const float *corners, const StaticBox &box, int axis, float pos, StaticBox &left,
                      StaticBox &right);

} // namespace LUtils
