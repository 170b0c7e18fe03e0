// Binned-SAH builder of the ray server's trees, with spatial splits for items
// that can be clipped, building large subtrees in parallel on the thread manager.
#pragma once

#include <cstdint>
#include <vector>

#include "core/src/raytrace/bvh.h"

namespace LUtils {

class ProgressCallback;
class ThreadManager;

// One reference to an item, with the box of its part inside the current node.
struct BuildRef {
  StaticBox box;
  uint32_t item;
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

// Builds `out` over the references (empty boxes must already be left out).
// The result depends only on the references and settings, never on the
// number of threads: large subtrees are built on the thread manager when
// threadCount > 1 and one is given, and the nodes are laid out in one
// canonical order afterwards.
void buildBvh(std::vector<BuildRef> &&refs, const BvhBuildSettings &settings, const RefSplitter *splitter,
              int threadCount, ThreadManager *threadManager, ProgressCallback *progress, Bvh &out);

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
