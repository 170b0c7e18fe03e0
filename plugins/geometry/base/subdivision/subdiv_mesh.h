// SubdivMesh<N>: what triangle (N = 3) and quad (N = 4) subdivision patches
// share: corner rings in a ring store, one refinement step, limit positions,
// limit normals and displacement of the corners, and the traversal with its
// sub-triangle index.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "plugins/geometry/base/subdivision/corner_rings.h"
#include "plugins/geometry/base/subdivision/draw_callback.h"

namespace LUtils {

class SmoothedBaseMesh;

// Deepest level a patch is refined to: the sub-triangle index keeps two bits
// per level below the quad's bit 20, and the ring store 20 depths.
constexpr int kMaxSubdivLevel = 10;

// One ring position of a patch: the point in both samples and the edge flag of
// RingVertex.
struct RingEntry {
  VertexPair point;
  uint8_t edgeFlag;
};

// 40 slots of `corners` rings of `capacity` entries: slot d holds the corner
// rings of the patch at depth d, slot d + kRefinedSlot the rings refined from
// it. Refinement never lengthens an old vertex's ring and a new vertex needs
// at most 8 entries, so one capacity serves every depth.
struct RingStore {
  static constexpr int kSlots = 40;
  static constexpr int kRefinedSlot = 20;
  RingEntry *entries = nullptr;
  int corners = 0;
  int capacity = 0;
  RingEntry *ring(int slot, int corner) const {
    return entries + (size_t(slot) * size_t(corners) + size_t(corner)) * size_t(capacity);
  }
};

// The storage of one entry call's ring store. Rings of ordinary valence live
// in the object (on the caller's stack); longer ones in a heap buffer kept per
// thread, so that a high-valence vertex cannot overflow a render thread's
// stack and costs no allocation after its first use on that thread.
template <int N> class RingStoreBuffer {
public:
  static constexpr int kFixedCapacity = 12;
  explicit RingStoreBuffer(int capacity);
  ~RingStoreBuffer();
  RingStoreBuffer(const RingStoreBuffer &) = delete;
  RingStoreBuffer &operator=(const RingStoreBuffer &) = delete;
  RingStore store;

private:
  RingEntry fixed[RingStore::kSlots * N * kFixedCapacity];
  std::vector<RingEntry> own; // when the thread's buffer is already in use
  bool usesThreadBuffer = false;
};

inline VertexPair averagePair(const VertexPair &a, const VertexPair &b) {
  return {{(a.p[0] + b.p[0]) * 0.5f, (a.p[1] + b.p[1]) * 0.5f}};
}

// Child c chosen r levels above the leaf, and the index with it set.
inline int indexChild(uint32_t index, int r) { return int((index >> (2 * r)) & 3u); }
inline uint32_t setIndexChild(uint32_t index, int r, int c) {
  return (index & ~(3u << (2 * r))) | (uint32_t(c) << (2 * r));
}

// A patch at one depth. Made and used inside one entry call on one thread;
// rings point into that call's store and every field is plain data.
template <int N> class SubdivMesh {
public:
  RingStore *ringStore = nullptr;
  RingEntry *ring[N] = {};
  int lastIndex[N] = {};   // ring[k][lastIndex[k]] is corner k itself
  int boundaryGap[N] = {}; // -1 or the gap of ring k
  DrawCallback *callback = nullptr;
  int edgeLevel[N] = {};   // edge k joins corner k and corner k + 1
  int level = 0;           // depth, 0 for the patch built from the mesh
  VertexPair pos[N] = {};  // displaced limit position
  VertexPair nrm[N] = {};  // limit normal per sample
  uint8_t fixedCorner[N] = {};
  Vector coord[N] = {};    // place in the base face (barycentric, or (0, u, v))
  bool moving = false;     // the samples differ; otherwise sample 1 is a copy of 0

  // Points the rings at the store's slot; -1 takes the patch's own level.
  void setRingStore(RingStore *store, int slot);
  // One subdivision step of every corner ring into `out` (slot level + 20).
  void refine(SubdivMesh &out) const;
  // Limit position, normal and displacement of every corner not fixed.
  void evaluateCorners();
  // The limit normal of corner k from its current ring, per sample.
  VertexPair cornerNormal(int k) const;
  // The largest edge level, at least 0.
  int maxEdgeLevel() const;
  // Fills the depth-0 patch from input ring i as corner (i + 1) mod N;
  // false when a ring is too short, a gap is out of range or a vertex index
  // is outside the mesh (nothing is then drawn).
  bool startFromMesh(const SmoothedBaseMesh &mesh, const int *levels, DrawCallback *cb, const CornerRing *rings,
                     const int *gaps, const Vector *endPositions, RingStore *store);
  // Entry i of ring k, wrapped into the ring: the rings of inconsistent input
  // may not hold what a rule expects there, but are never read outside.
  const RingEntry &wrappedEntry(int k, int i) const {
    const int n = lastIndex[k] + 1;
    if (i < 0 || i >= n) i = ((i % n) + n) % n;
    return ring[k][i];
  }
  // Copies ring `from` of this (refined) patch into child ring `to`.
  void copyRingTo(SubdivMesh &child, int to, int from) const {
    std::copy(ring[from], ring[from] + lastIndex[from] + 1, child.ring[to]);
    child.lastIndex[to] = lastIndex[from];
    child.boundaryGap[to] = boundaryGap[from];
  }
  // Capacity the ring store needs for these input rings.
  static int storeCapacity(const CornerRing *rings);

protected:
  int samples() const { return moving ? 2 : 1; }
  // What every child takes from its parent before its own corners and rings.
  void beginChild(SubdivMesh &child, const SubdivMesh &refined) const {
    child.level = level + 1;
    child.setRingStore(refined.ringStore, -1);
    child.callback = callback;
    child.moving = moving;
  }
  // Child corner `corner` is this patch's corner c and keeps its evaluated
  // values. Evaluated again from the refined ring it would move wherever the
  // limit rule is not exact (quad regions), and a neighbour drawing the
  // shared edge less deeply would no longer meet it.
  void inheritCorner(SubdivMesh &child, int corner, int c) const {
    child.fixedCorner[corner] = 1;
    child.pos[corner] = pos[c];
    child.nrm[corner] = nrm[c];
  }
  // Sample s's sum S of corner k's neighbours and their count m, diagonals
  // (and a quad's own diagonal corner) counting half.
  void vertexSum(int k, int s, Vector &S, float &m) const;
  // Corner k's own diagonal corner in a quad patch (its opposite corner).
  const VertexPair &ownDiagonal(int k) const { return ring[(k + 2) % N][lastIndex[(k + 2) % N]].point; }
};

// The traversal shared by both patch kinds: evaluate the corners, then either
// draw the leaf or refine and descend into every child (all) or the one the
// index names. Patch supplies refine, makeChild and drawLeaf.
template <class Patch> void subdividePatch(Patch &p, int r, uint32_t index, bool all) {
  p.evaluateCorners();
  if (r == 0) {
    p.drawLeaf(index, !all);
    return;
  }
  Patch refined;
  p.refine(refined);
  int first = all ? 0 : indexChild(index, r - 1);
  int last = all ? 3 : first;
  for (int c = first; c <= last; c++) {
    Patch child;
    p.makeChild(refined, child, c);
    subdividePatch(child, r - 1, all ? setIndexChild(index, r - 1, c) : index, all);
  }
}

extern template class SubdivMesh<3>;
extern template class SubdivMesh<4>;
extern template class RingStoreBuffer<3>;
extern template class RingStoreBuffer<4>;

} // namespace LUtils
