// Binned-SAH builder of the ray server's wide trees, with spatial splits for
// items that can be clipped, run on the thread manager from the first split.
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/src/raytrace/build_tasks.h"
#include "core/src/raytrace/store_arrays.h"
#include "core/src/raytrace/wide_bvh.h"

namespace LUtils {

// One reference to an item, with the box of its part inside the current node.
// `spare` pads the record to 32 bytes, so that the box loads as two SIMD
// words.
struct BuildRef {
  StaticBox box;
  uint32_t item;
  uint32_t spare;
};

// The references of a build; resizing leaves new ones unwritten.
using BuildRefs = StoreVector<BuildRef>;

// A reference's box corners in lanes 0 to 2.
inline __m128 loadMin(const BuildRef &r) { return _mm_loadu_ps(&r.box.min.x); }
inline __m128 loadMax(const BuildRef &r) { return _mm_loadu_ps(&r.box.max.x); }

// The box of references and the box of their centroids, accumulated (the
// corners in lanes 0 to 2).
struct RefBounds {
  __m128 lo = _mm_set1_ps(INFINITY), hi = _mm_set1_ps(-INFINITY);
  __m128 clo = _mm_set1_ps(INFINITY), chi = _mm_set1_ps(-INFINITY);

  void add(const BuildRef *refs, size_t n) {
    for (size_t k = 0; k < n; k++) {
      __m128 l = loadMin(refs[k]), h = loadMax(refs[k]);
      __m128 c = _mm_mul_ps(_mm_add_ps(l, h), _mm_set1_ps(0.5f));
      lo = _mm_min_ps(lo, l);
      hi = _mm_max_ps(hi, h);
      clo = _mm_min_ps(clo, c);
      chi = _mm_max_ps(chi, c);
    }
  }
  void merge(const RefBounds &o) {
    lo = _mm_min_ps(lo, o.lo);
    hi = _mm_max_ps(hi, o.hi);
    clo = _mm_min_ps(clo, o.clo);
    chi = _mm_max_ps(chi, o.chi);
  }
};

// Tree tuning. maxLevels bounds the depth; a node whose box diagonal is below
// minLeafSize becomes a leaf; faceLevelCoef weighs intersecting an item
// against visiting a node (cost faceLevelCoef / 2 per item, 1 per node), so
// larger values give deeper trees with fewer items per leaf.
struct BvhBuildSettings {
  int maxLevels = 60;
  float minLeafSize = 0.0f;
  float faceLevelCoef = 2.0f;
};

// How a store tests its leaves: `block` items cost one test together (the
// triangle store tests four at once), and a leaf holds at most `maxItems`
// unless the depth limit or minLeafSize stops the splitting first.
struct LeafShape {
  uint32_t block = 1;
  uint32_t maxItems = 16;
};

// Clips items for spatial splits; called from the build threads at once.
class RefSplitter {
public:
  virtual bool canSplit(uint32_t item) const = 0;
  // Boxes of the item's part in `box` below and above the plane at `pos` on
  // `axis`; either may come back empty.
  virtual void split(uint32_t item, const StaticBox &box, int axis, float pos, StaticBox &left,
                     StaticBox &right) const = 0;

protected:
  ~RefSplitter() = default;
};

// Builds `out` over the references (empty and non-finite boxes must already
// be left out). On return `refs` lists the references leaf by leaf, in the
// order the leaves index them; with a splitter, spatial splits may have added
// references to items cut in two. The tree depends only on the references,
// settings and shape, never on the number of threads behind `tasks`.
// `measured`, when given, holds the bounds of all the references, which the
// caller accumulated as it made them.
void buildWideBvh(BuildTasks &tasks, BuildRefs &refs, const BvhBuildSettings &settings, const RefSplitter *splitter,
                  const LeafShape &shape, WideBvh &out, const RefBounds *measured = nullptr);

// Half the surface area of a box.
inline float halfArea(const StaticBox &b) {
  float dx = b.max.x - b.min.x, dy = b.max.y - b.min.y, dz = b.max.z - b.min.z;
  if (dx < 0 || dy < 0 || dz < 0) return 0.0f;
  return dx * dy + dy * dz + dz * dx;
}

inline StaticBox intersectBoxes(const StaticBox &a, const StaticBox &b) {
  StaticBox r;
  for (int k = 0; k < 3; k++) {
    r.min[k] = a.min[k] > b.min[k] ? a.min[k] : b.min[k];
    r.max[k] = a.max[k] < b.max[k] ? a.max[k] : b.max[k];
  }
  if (r.isEmpty()) r.makeEmpty();
  return r;
}

inline bool finiteBox(const StaticBox &b) {
  for (int k = 0; k < 3; k++)
    if (!std::isfinite(b.min[k]) || !std::isfinite(b.max[k])) return false;
  return !b.isEmpty();
}

} // namespace LUtils
