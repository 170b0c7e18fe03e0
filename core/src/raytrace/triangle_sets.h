// The ray server's triangle stores: static triangles as the blocks of
// corners their leaf test reads, in the order of their tree's leaves, with a
// record for each owner that their hits point at; moving triangles as the
// records hits point at, in leaf order.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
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
// corners lane by lane, c[3 * corner + axis][lane], the ids, and the owners
// (indices of the store's owner records), which only a hit reads. Each
// triangle is kept here once: a hit names it by the address of its id (its
// faceTag), from which its corners lie at a fixed distance. Lanes a leaf
// does not fill hold zeros, id -1 and owner 0. Three whole cache lines, so
// that a block's index is cheap to scale in the walk (the words past the
// owners are zeros).
struct alignas(64) TriangleBlock {
  float c[9][4];
  int id[4];
  uint32_t owner[4];
  uint32_t zero[4];

  // The lane's first corner row from a faceTag (row r is 4 r floats on).
  static const float *cornersOf(uint64_t faceTag) {
    return reinterpret_cast<const float *>(faceTag - offsetof(TriangleBlock, id));
  }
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
  // The faceTag of a hit on a block's lane, and the record the hit points
  // at: its owner's.
  uint64_t faceTagOf(uint32_t block, unsigned lane) const {
    return reinterpret_cast<uintptr_t>(&blocks_[block].id[lane]);
  }
  RayServerTriangle *ownerRecord(uint32_t block, unsigned lane) const {
    return owners_[blocks_[block].owner[lane]].get();
  }

private:
  struct Pending {
    float c[9];
    int id;
    uint32_t owner;
  };

  // The index of the owner's record, made on its first triangle.
  uint32_t ownerIndex(GeometryGenerator *owner);
  void takeBackRecords();
  // Room for `blocks` blocks of the tree, then one for each of `leftOut`
  // triangles left out of it.
  void allocate(size_t blocks, size_t leftOut);
  void release();
  void makeBlocks(BuildTasks &tasks, const BuildRefs &refs, const std::vector<uint32_t> &refused);
  // The blocks from `block` on of the leaf of `count` references from
  // `first`.
  void makeLeafBlocks(const BuildRefs &refs, uint32_t first, uint32_t count, uint32_t block);
  template <class Fn> void eachLeaf(BuildTasks &tasks, Fn &&fn);

  BlockList<Pending> pending_;
  // The blocks in leaf order, then a block for each of those left out (in
  // lane 0).
  LargeArray<TriangleBlock> region_;
  TriangleBlock *blocks_ = nullptr;
  // A record for each owner of registered triangles, in the order of their
  // first; the last owner's index is kept for registrations one by one.
  std::vector<std::unique_ptr<RayServerTriangle>> owners_;
  std::unordered_map<GeometryGenerator *, uint32_t> ownerIndices_;
  GeometryGenerator *lastOwner_ = nullptr;
  uint32_t lastOwnerIndex_ = 0;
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
