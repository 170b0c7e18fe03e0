// PrimitiveSet<Box>: bounded primitives in a tree over their boxes, tested with
// their own intersect; dynamic ones are handed to the on-demand raycaster.
#pragma once

#include <vector>

#include "core/src/raytrace/bvh_builder.h"
#include "core/src/raytrace/wide_traversal.h"
#include "lumo/geometry/dynamic_primitive.h"

namespace LUtils {

class OnDemandRaycaster;
struct DynamicNode;

// Used for the ray server's top level and for the children of every expanded
// primitive. Filled and built by one thread, then read by many. A MovingBox
// primitive is placed by its box swept over its interval and tested against
// its box at the ray's time.
template <class Box> class PrimitiveSet {
public:
  // `node` is the raycaster's record of a dynamic primitive, null otherwise.
  void add(DynamicPrimitive<Box> *prim, DynamicNode *node);
  void build(const BvhBuildSettings &settings, BuildTasks &tasks);
  // The nearest hit (any hit when tr.anyHit) into the ray; true on a hit.
  bool intersect(RayHit &ray, const TraversalRay &tr, OnDemandRaycaster &raycaster) const;
  void clear();
  size_t size() const { return entries_.size(); }
  const StaticBox &bounds() const { return bvh_.bounds; }
  uint64_t bytes() const {
    return entries_.capacity() * sizeof(Entry) + items_.capacity() * sizeof(uint32_t) + bvh_.bytes();
  }
  // Item references in the tree; above size() when spatial splits duplicated some.
  size_t references() const { return items_.size(); }

private:
  struct Entry {
    DynamicPrimitive<Box> *prim;
    DynamicNode *node;
    Box box;
    bool splittable;
  };
  std::vector<Entry> entries_;
  std::vector<uint32_t> items_; // the entries leaf by leaf
  WideBvh bvh_;
};

extern template class PrimitiveSet<StaticBox>;
extern template class PrimitiveSet<MovingBox>;

} // namespace LUtils
