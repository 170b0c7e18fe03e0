// Binned-SAH builder of the ray server's wide trees, with spatial splits for
// items that can be clipped, run on the thread manager from the first split.
#pragma once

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
void buildWideBvh(BuildTasks &tasks, BuildRefs &refs, const BvhBuildSettings &settings, const RefSplitter *splitter,
                  const LeafShape &shape, WideBvh &out);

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
