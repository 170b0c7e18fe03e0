// Static and moving triangle stores: registration, the build that lays the
// records out in leaf order, and the leaf tests.
#include "core/src/raytrace/triangle_sets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "core/src/raytrace/static_leaf_tests.h"
#include "utils/threads/parallel_chunks.h"

namespace LUtils {

namespace {

// Registrations are read in chunks within one registration block, records
// made in chunks of a multiple of 64, so that no two threads write one word
// of the corner flags.
constexpr size_t pendingChunk = size_t(1) << 12;
static_assert(BlockList<int>::blockSize % pendingChunk == 0, "a chunk lies in one block");
constexpr size_t recordChunk = 1 << 12;
// Leaves are visited through their nodes, a few hundred nodes to a chunk.
constexpr size_t nodeChunk = 256;
// Triangles filled in place go to the threads in chunks, and come from their
// source a batch (on the stack) at a time.
constexpr size_t fillChunk = 4096;
constexpr size_t fillBatch = 128;

bool finiteCorners(const float *c, int n) {
  for (int k = 0; k < n; k++)
    if (!std::isfinite(c[k])) return false;
  return true;
}

// Of finite corners. Minima and maxima rather than the box's extend, whose
// branches a store in no spatial order mispredicts.
StaticBox cornerBox(const float *c) {
  StaticBox b;
  for (int k = 0; k < 3; k++) {
    b.min[k] = std::min(c[k], std::min(c[3 + k], c[6 + k]));
    b.max[k] = std::max(c[k], std::max(c[3 + k], c[6 + k]));
  }
  return b;
}

size_t chunksOf(size_t n, size_t chunk) { return (n + chunk - 1) / chunk; }

// The references of the registrations `placed` accepts, in registration
// order, their bounds, and the indices of those it refuses. box(p) gives the
// box. One pass: each chunk writes its references where they go when nothing
// is refused, and only a store with refusals closes the gaps afterwards.
template <class Pending, class Accept, class Box>
void referencesOf(BuildTasks &tasks, const BlockList<Pending> &pending, Accept &&placed, Box &&box, BuildRefs &refs,
                  RefBounds &bounds, std::vector<uint32_t> &refused) {
  const size_t n = pending.size(), chunks = chunksOf(n, pendingChunk);
  std::vector<std::vector<uint32_t>> out(chunks);
  std::vector<RefBounds> parts(chunks);
  refs.resize(n);
  tasks.run([&] {
    tasks.parallelFor(chunks, [&](size_t c) {
      const size_t first = c * pendingChunk, end = std::min(n, first + pendingChunk);
      size_t k = first;
      for (size_t i = first; i < end; i++) {
        if (placed(pending[i]))
          refs[k++] = BuildRef{box(pending[i]), uint32_t(i), 0};
        else
          out[c].push_back(uint32_t(i));
      }
      parts[c].add(refs.data() + first, k - first);
    });
  });
  size_t at = 0;
  for (size_t c = 0; c < chunks; c++) {
    const size_t first = c * pendingChunk, kept = std::min(n, first + pendingChunk) - first - out[c].size();
    if (at != first) std::memmove(refs.data() + at, refs.data() + first, kept * sizeof(BuildRef));
    at += kept;
    bounds.merge(parts[c]);
    refused.insert(refused.end(), out[c].begin(), out[c].end());
  }
  refs.resize(at);
}

// Makes every record from its registration and marks the ones whose stored
// form does not give their corners back, then keeps those corners. make(i,
// pending) constructs record i and answers whether its edges round-trip;
// keep(i, pending, out) writes the corners it needs.
template <class Pending, int Floats, class Make, class Keep>
void makeRecords(BuildTasks &tasks, const BlockList<Pending> &pending, const BuildRefs &refs,
                 const std::vector<uint32_t> &refused, CornerFixes<Floats> &fixes, Make &&make, Keep &&keep) {
  const size_t placed = refs.size(), n = placed + refused.size();
  auto source = [&](size_t i) -> const Pending & { return pending[i < placed ? refs[i].item : refused[i - placed]]; };
  fixes.reset(n);
  tasks.run([&] {
    tasks.parallelFor(chunksOf(n, recordChunk), [&](size_t c) {
      for (size_t i = c * recordChunk, e = std::min(n, i + recordChunk); i < e; i++)
        if (!make(i, source(i))) fixes.mark(i);
    });
    fixes.index();
    tasks.parallelFor(chunksOf(n, recordChunk), [&](size_t c) {
      float v[Floats];
      for (size_t i = c * recordChunk, e = std::min(n, i + recordChunk); i < e; i++) {
        if (!fixes.has(i)) continue;
        keep(source(i), v);
        fixes.set(i, v);
      }
    });
  });
}

// Writes a hit on a triangle record into the ray.
inline void recordHit(RayHit &ray, GenericPrimitive *prim, int id, double t, double w0, double w1, double w2) {
  ray.hitDist = t;
  ray.w0 = float(w0);
  ray.w1 = float(w1);
  ray.w2 = float(w2);
  ray.hitPrim = prim;
  ray.hitID = id;
}

} // namespace

void splitTriangleBox(const float *corners, const StaticBox &box, int axis, float pos, StaticBox &left,
                      StaticBox &right) {
  left.makeEmpty();
  right.makeEmpty();
  Vector v[3];
  float d[3];
  for (int k = 0; k < 3; k++) {
    v[k].set(corners[3 * k], corners[3 * k + 1], corners[3 * k + 2]);
    d[k] = v[k][axis] - pos;
    if (d[k] <= 0) left.extend(v[k]);
    if (d[k] >= 0) right.extend(v[k]);
  }
  for (int k = 0; k < 3; k++) {
    int a = k, b = (k + 1) % 3;
    if (d[a] * d[b] < 0) {
      float s = (0.0f - d[a]) / (d[b] - d[a]);
      Vector p = v[a] + (v[b] - v[a]) * s;
      p[axis] = pos;
      left.extend(p);
      right.extend(p);
    }
  }
  left = intersectBoxes(left, box);
  right = intersectBoxes(right, box);
  if (!left.isEmpty()) left.max[axis] = std::min(left.max[axis], pos);
  if (!right.isEmpty()) right.min[axis] = std::max(right.min[axis], pos);
}

// --- StaticTriangleSet --------------------------------------------------------

static_assert(sizeof(TriangleBlock) == 192, "a leaf block is three cache lines");

uint32_t StaticTriangleSet::ownerIndex(GeometryGenerator *owner) {
  if (owner == lastOwner_ && !owners_.empty()) return lastOwnerIndex_;
  const auto found = ownerIndices_.emplace(owner, uint32_t(owners_.size()));
  if (found.second) owners_.push_back(std::make_unique<RayServerTriangle>(owner));
  lastOwner_ = owner;
  lastOwnerIndex_ = found.first->second;
  return lastOwnerIndex_;
}

void StaticTriangleSet::add(GeometryGenerator *owner, int index, const float corners[9]) {
  const uint32_t o = ownerIndex(owner);
  Pending &p = pending_.append();
  std::copy(corners, corners + 9, p.c);
  p.id = index;
  p.owner = o;
  registered_++;
}

void StaticTriangleSet::addMany(GeometryGenerator *owner, int firstIndex, int count, const float *corners) {
  for (int i = 0; i < count; i++) add(owner, firstIndex + i, corners + 9 * size_t(i));
}

void StaticTriangleSet::addFrom(GeometryGenerator *owner, int firstIndex, int count, const TriangleCornerSource &source,
                                ThreadManager *manager, int threads) {
  if (count <= 0) return;
  const uint32_t o = ownerIndex(owner);
  const size_t first = pending_.appendMany(size_t(count));
  // Each entry is written once by whichever thread has its chunk, so the
  // store does not depend on the threads; the workers also take the first
  // touch of the fresh pages.
  auto fill = [&](size_t begin, size_t end) {
    float c[9 * fillBatch];
    for (size_t b = begin; b < end; b += fillBatch) {
      const size_t n = std::min(end - b, fillBatch);
      source.corners(b, n, c);
      for (size_t i = 0; i < n; i++) {
        Pending &p = pending_[first + b + i];
        std::copy(c + 9 * i, c + 9 * i + 9, p.c);
        p.id = firstIndex + int(b + i);
        p.owner = o;
      }
    }
  };
  try {
    parallelChunks(manager, threads, size_t(count), fillChunk, fill);
  } catch (...) {
    // A source that fails leaves no half-written triangles behind.
    pending_.truncate(first);
    throw;
  }
  registered_ += size_t(count);
}

template <class Fn> void StaticTriangleSet::eachLeaf(BuildTasks &tasks, Fn &&fn) {
  const size_t nodes = bvh_.nodes.size();
  tasks.run([&] {
    tasks.parallelFor(chunksOf(nodes, nodeChunk), [&](size_t c) {
      for (size_t n = c * nodeChunk, e = std::min(nodes, n + nodeChunk); n < e; n++)
        for (uint64_t &ref : bvh_.nodes[n].child)
          if (WideRef::isLeaf(ref) && WideRef::count(ref) > 0) fn(ref);
    });
  });
}

void StaticTriangleSet::takeBackRecords() {
  BuildTasks here(1, nullptr, nullptr);
  auto takeBack = [&](uint32_t block, unsigned lane) {
    const TriangleBlock &b = blocks_[block];
    Pending &p = pending_.append();
    for (int j = 0; j < 9; j++) p.c[j] = b.c[j][lane];
    p.id = b.id[lane];
    p.owner = b.owner[lane];
  };
  eachLeaf(here, [&](uint64_t &ref) {
    const uint32_t b0 = WideRef::first(ref), count = WideRef::count(ref);
    for (uint32_t k = 0; k < count; k++) takeBack(b0 + k / 4, k % 4);
  });
  for (size_t i = 0; i < leftOut_; i++) takeBack(uint32_t(blockCount_ + i), 0);
}

void StaticTriangleSet::allocate(size_t blocks, size_t leftOut) {
  release();
  region_.allocate(blocks + leftOut);
  blocks_ = region_.data();
  blockCount_ = blocks;
  leftOut_ = leftOut;
}

void StaticTriangleSet::release() {
  region_.release();
  blocks_ = nullptr;
  blockCount_ = leftOut_ = 0;
}

void StaticTriangleSet::makeLeafBlocks(const BuildRefs &refs, uint32_t first, uint32_t count, uint32_t block) {
  for (uint32_t k = 0; k < 4 * ((count + 3) / 4); k++) {
    TriangleBlock &b = blocks_[block + k / 4];
    const unsigned lane = k % 4;
    b.zero[lane] = 0;
    if (k >= count) {
      for (int j = 0; j < 9; j++) b.c[j][lane] = 0.0f;
      b.id[lane] = -1;
      b.owner[lane] = 0;
      continue;
    }
    const Pending &p = pending_[refs[first + k].item];
    for (int j = 0; j < 9; j++) b.c[j][lane] = p.c[j];
    b.id[lane] = p.id;
    b.owner[lane] = p.owner;
  }
}

void StaticTriangleSet::makeBlocks(BuildTasks &tasks, const BuildRefs &refs, const std::vector<uint32_t> &refused) {
  // Each leaf's first reference learns its leaf's size. Then, chunk by chunk
  // of references in order, each leaf's blocks are made after those of the
  // leaves before it, and its first reference learns where they start, which
  // the leaf's own reference in the tree then takes.
  LargeArray<uint32_t> at;
  at.allocate(refs.size());
  tasks.run([&] {
    tasks.parallelFor(chunksOf(refs.size(), recordChunk), [&](size_t c) {
      std::fill(at.data() + c * recordChunk, at.data() + std::min(refs.size(), (c + 1) * recordChunk), 0u);
    });
  });
  eachLeaf(tasks, [&](uint64_t &ref) { at[WideRef::first(ref)] = WideRef::count(ref); });
  const size_t chunks = chunksOf(at.size(), recordChunk);
  std::vector<uint32_t> chunkAt(chunks + 1, 0);
  tasks.run([&] {
    tasks.parallelFor(chunks, [&](size_t c) {
      uint32_t sum = 0;
      for (size_t i = c * recordChunk, e = std::min(at.size(), i + recordChunk); i < e; i++) sum += (at[i] + 3) / 4;
      chunkAt[c + 1] = sum;
    });
  });
  for (size_t c = 0; c < chunks; c++) chunkAt[c + 1] += chunkAt[c];
  allocate(chunkAt[chunks], refused.size());
  tasks.run([&] {
    tasks.parallelFor(chunks, [&](size_t c) {
      uint32_t block = chunkAt[c];
      // The registrations lie anywhere when the store came in no spatial
      // order: their lines are asked for some references ahead.
      constexpr size_t ahead = 32;
      size_t asked = c * recordChunk;
      for (size_t i = c * recordChunk, e = std::min(at.size(), i + recordChunk); i < e; i++) {
        const uint32_t count = at[i];
        if (count == 0) continue;
        for (const size_t until = std::min(refs.size(), i + count + ahead); asked < until; asked++)
          prefetchLines(&pending_[refs[asked].item], sizeof(Pending));
        at[i] = block;
        makeLeafBlocks(refs, uint32_t(i), count, block);
        block += (count + 3) / 4;
      }
    });
  });
  eachLeaf(tasks, [&](uint64_t &ref) { ref = WideRef::leaf(at[WideRef::first(ref)], WideRef::count(ref)); });
  // Those left out keep a block each, from which the next build takes them
  // back as it takes the others.
  for (size_t i = 0; i < refused.size(); i++) {
    const Pending &p = pending_[refused[i]];
    TriangleBlock &b = blocks_[blockCount_ + i];
    for (unsigned lane = 0; lane < 4; lane++) {
      for (int j = 0; j < 9; j++) b.c[j][lane] = lane == 0 ? p.c[j] : 0.0f;
      b.id[lane] = lane == 0 ? p.id : -1;
      b.owner[lane] = lane == 0 ? p.owner : 0;
      b.zero[lane] = 0;
    }
  }
}

void StaticTriangleSet::build(const BvhBuildSettings &settings, BuildTasks &tasks) {
  if (region_) takeBackRecords();
  release();
  bvh_.clear();
  if (pending_.size() == 0) return;
  BuildRefs refs;
  RefBounds bounds;
  std::vector<uint32_t> refused;
  referencesOf(
      tasks, pending_, [](const Pending &p) { return finiteCorners(p.c, 9); },
      [](const Pending &p) { return cornerBox(p.c); }, refs, bounds, refused);
  buildWideBvh(tasks, refs, settings, nullptr, LeafShape{4, 8}, bvh_, &bounds);
  makeBlocks(tasks, refs, refused);
  pending_.clear();
}

bool StaticTriangleSet::intersect(RayHit &ray, const TraversalRay &tr, LazyWatertightRay &exact) const {
  if (bvh_.empty()) return false;
  if (tr.path == SimdPath::avx2) {
    StaticLeafAvx2 leaf(*this, ray, tr, exact);
    walkWideAvx2(bvh_, ray, tr, leaf);
    return leaf.any();
  }
  StaticLeafSse leaf(*this, ray, tr, exact);
  walkWideSse(bvh_, ray, tr, leaf);
  return leaf.any();
}

// Clang keeps to its own form of the target switch and ignores GCC's.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

bool StaticTriangleSet::intersectAvx2(RayHit &ray, bool anyHit) const {
  if (bvh_.empty()) return false;
  const TraversalRay tr(ray, SimdPath::avx2, anyHit);
  LazyWatertightRay exact(ray);
  StaticLeafAvx2 leaf(*this, ray, tr, exact);
  walkWideAvx2(bvh_, ray, tr, leaf);
  return leaf.any();
}

namespace {

// One ray of a packet: its traversal form and its own leaf test.
struct PacketRay {
  TraversalRay tr;
  LazyWatertightRay exact;
  StaticLeafAvx2 leaf;
  PacketRay(const StaticTriangleSet &set, RayHit &ray, bool anyHit)
      : tr(ray, SimdPath::avx2, anyHit), exact(ray), leaf(set, ray, tr, exact) {}
};

} // namespace

void StaticTriangleSet::intersectPacketAvx2(RayHit *rays, int count, bool anyHit) const {
  if (bvh_.empty() || count <= 0) return;
  count = std::min(count, frustumLanes);
  alignas(PacketRay) unsigned char room[frustumLanes][sizeof(PacketRay)];
  PacketRay *per[frustumLanes];
  RayHit *hits[frustumLanes];
  const TraversalRay *trs[frustumLanes];
  // The rays of each octant of directions go together; a ray alone walks by
  // itself.
  unsigned octants[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < count; i++) {
    per[i] = new (room[i]) PacketRay(*this, rays[i], anyHit);
    hits[i] = &rays[i];
    trs[i] = &per[i]->tr;
    octants[per[i]->tr.negative] |= 1u << i;
  }
  static_assert(std::is_trivially_destructible<PacketRay>::value, "the rays' room is left as it is");
  for (unsigned octant = 0; octant < 8; octant++) {
    const unsigned lanes = octants[octant];
    if (lanes == 0) continue;
    if ((lanes & (lanes - 1)) == 0 ||
        !walkFrustumAvx2(
            bvh_, hits, trs, lanes, octant, [&](int i, uint32_t first, uint32_t n) { return per[i]->leaf(first, n); },
            per[__builtin_ctz(lanes)]->leaf)) {
      for (unsigned m = lanes; m; m &= m - 1) {
        PacketRay &p = *per[__builtin_ctz(m)];
        walkWideAvx2(bvh_, *hits[__builtin_ctz(m)], p.tr, p.leaf);
      }
    }
  }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

void StaticTriangleSet::clear() {
  pending_.clear();
  release();
  bvh_.clear();
  registered_ = 0;
  owners_.clear();
  ownerIndices_.clear();
  lastOwner_ = nullptr;
  lastOwnerIndex_ = 0;
}

uint64_t StaticTriangleSet::bytes() const {
  // The owners' records and their index, as the containers hold them.
  const uint64_t owners = owners_.capacity() * sizeof(void *) +
                          owners_.size() * sizeof(RayServerTriangle) + ownerIndices_.bucket_count() * sizeof(void *) +
                          ownerIndices_.size() * (sizeof(void *) + sizeof(decltype(ownerIndices_)::value_type));
  return pending_.bytes() + region_.bytes() + bvh_.bytes() + owners;
}

// --- MovingTriangleSet --------------------------------------------------------

void MovingTriangleSet::add(GeometryGenerator *owner, int index, const float start[9], const float end[9], float t0,
                            float t1) {
  Pending &p = pending_.append();
  std::copy(start, start + 9, p.s);
  std::copy(end, end + 9, p.e);
  p.t0 = t0;
  p.t1 = t1;
  p.id = index;
  p.owner = owner;
  registered_++;
}

void MovingTriangleSet::corners(size_t record, float s[9], float e[9]) const {
  const RayServerMovingTriangle &m = records_[record];
  for (int k = 0; k < 3; k++) {
    s[k] = m.start[k];
    e[k] = m.end[k];
  }
  if (fixes_.has(record)) {
    const float *f = fixes_.get(record);
    std::copy(f, f + 6, s + 3);
    std::copy(f + 6, f + 12, e + 3);
    return;
  }
  for (int k = 0; k < 3; k++) {
    s[3 + k] = m.start[k] + m.start[3 + k];
    s[6 + k] = m.start[k] + m.start[6 + k];
    e[3 + k] = m.end[k] + m.end[3 + k];
    e[6 + k] = m.end[k] + m.end[6 + k];
  }
}

void MovingTriangleSet::takeBackRecords() {
  const size_t built = registered_ - pending_.size();
  for (size_t i = 0; i < built; i++) {
    Pending &p = pending_.append();
    corners(i, p.s, p.e);
    const RayServerMovingTriangle &m = records_[i];
    p.t0 = m.t0;
    p.t1 = m.t1;
    p.id = m.id;
    p.owner = m.owner;
  }
}

void MovingTriangleSet::build(const BvhBuildSettings &settings, BuildTasks &tasks) {
  if (!records_.empty()) takeBackRecords();
  std::vector<RayServerMovingTriangle>().swap(records_);
  fixes_.clear();
  bvh_.clear();
  inTree_ = 0;
  if (pending_.size() == 0) return;
  BuildRefs refs;
  RefBounds bounds;
  std::vector<uint32_t> refused;
  referencesOf(
      tasks, pending_, [](const Pending &p) { return finiteCorners(p.s, 9) && finiteCorners(p.e, 9) && p.t0 < p.t1; },
      [](const Pending &p) {
        StaticBox b = cornerBox(p.s);
        b.extend(cornerBox(p.e));
        return b;
      },
      refs, bounds, refused);
  buildWideBvh(tasks, refs, settings, nullptr, LeafShape{1, 16}, bvh_, &bounds);
  inTree_ = refs.size();
  records_.resize(inTree_ + refused.size());
  makeRecords(
      tasks, pending_, refs, refused, fixes_,
      [this](size_t i, const Pending &p) {
        records_[i].set(p.owner, p.id, p.s, p.e, p.t0, p.t1);
        return edgeRoundTrips(p.s, p.s + 3) && edgeRoundTrips(p.s, p.s + 6) && edgeRoundTrips(p.e, p.e + 3) &&
               edgeRoundTrips(p.e, p.e + 6);
      },
      [](const Pending &p, float *v) {
        std::copy(p.s + 3, p.s + 9, v);
        std::copy(p.e + 3, p.e + 9, v + 6);
      });
  pending_.clear();
}

bool MovingTriangleSet::intersect(RayHit &ray, const TraversalRay &tr, LazyWatertightRay &exact) const {
  if (bvh_.empty()) return false;
  const float time = ray.time;
  double tmin;
  TriangleHitOrder best{0.0, false, 0};
  rayRange(ray, tmin, best.t);
  double limit = best.t;
  bool any = false;
  auto leaf = [&](uint32_t first, uint32_t count) -> int {
    int step = walkOn;
    for (uint32_t i = first; i < first + count; i++) {
      const RayServerMovingTriangle &m = records_[i];
      // Half-open interval: a triangle exists for t0 <= time < t1.
      if (ray.skipsTriangle(m.id) || !(m.t0 <= time && time < m.t1)) continue;
      float s[9], e[9];
      corners(i, s, e);
      double c[9];
      movingCornersAt(s, e, m.t0, m.t1, time, c);
      double tt, w0, w1, w2;
      bool front;
      if (!hitTriangle(exact.get(), c, c + 3, c + 6, tmin, limit, tt, w0, w1, w2, front)) continue;
      const TriangleHitOrder hit{tt, front, m.id};
      if (!hit.before(best)) continue;
      best = hit;
      limit = doubleAbove(tt);
      recordHit(ray, const_cast<RayServerMovingTriangle *>(&m), m.id, tt, w0, w1, w2);
      any = true;
      if (tr.anyHit) return walkStop;
      step = walkShortened;
    }
    return step;
  };
  walkWide(bvh_, ray, tr, leaf);
  return any;
}

void MovingTriangleSet::clear() {
  pending_.clear();
  std::vector<RayServerMovingTriangle>().swap(records_);
  fixes_.clear();
  bvh_.clear();
  registered_ = 0;
  inTree_ = 0;
}

uint64_t MovingTriangleSet::bytes() const {
  return pending_.bytes() + records_.capacity() * sizeof(RayServerMovingTriangle) + fixes_.bytes() + bvh_.bytes();
}

} // namespace LUtils
