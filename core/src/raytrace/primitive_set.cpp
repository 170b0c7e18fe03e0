// Bounded primitives: box placement, spatial-split clipping through splitBBox,
// and the leaf test that expands dynamic primitives on the way.
#include "core/src/raytrace/primitive_set.h"

#include <type_traits>

#include "core/src/raytrace/on_demand_raycaster.h"

namespace LUtils {

namespace {

StaticBox placementBox(const StaticBox &b) { return b; }
StaticBox placementBox(const MovingBox &b) {
  if (!(b.t0 <= b.t1)) {
    StaticBox e;
    e.makeEmpty();
    return e;
  }
  return b.swept();
}

bool boxAtTime(const StaticBox &b, float, StaticBox &out) {
  out = b;
  return true;
}
bool boxAtTime(const MovingBox &b, float t, StaticBox &out) {
  if (!(b.t0 <= t && t <= b.t1)) return false;
  out = b.at(t);
  return true;
}

template <class Box>
class PrimitiveSplitter : public RefSplitter {
 public:
  using Item = std::pair<DynamicPrimitive<Box> *, bool>;
  explicit PrimitiveSplitter(const std::vector<Item> &items) : items_(items) {}
  bool canSplit(uint32_t item) const override { return items_[item].second; }
  void split(uint32_t item, const StaticBox &box, int axis, float pos, StaticBox &left,
             StaticBox &right) const override {
    Box l, r;
    items_[item].first->splitBBox(axis, pos, l, r);
    left = intersectBoxes(placementBox(l), box);
    right = intersectBoxes(placementBox(r), box);
  }

 private:
  const std::vector<Item> &items_;
};

} // namespace

template <class Box>
void PrimitiveSet<Box>::add(DynamicPrimitive<Box> *prim, DynamicNode *node) {
  Entry e;
  e.prim = prim;
  e.node = node;
  prim->getBBox(e.box);
  // Spatial splits of moving boxes would have to clip in time as well; they
  // are placed whole.
  e.splittable = std::is_same<Box, StaticBox>::value && prim->canSplitBBox() != 0;
  entries_.push_back(e);
}

template <class Box>
void PrimitiveSet<Box>::build(const BvhBuildSettings &settings, int threadCount, ThreadManager *tm,
                              ProgressCallback *progress) {
  std::vector<BuildRef> refs;
  std::vector<typename PrimitiveSplitter<Box>::Item> items(entries_.size());
  bool anySplit = false;
  for (size_t i = 0; i < entries_.size(); i++) {
    items[i] = {entries_[i].prim, entries_[i].splittable};
    anySplit |= entries_[i].splittable;
    StaticBox b = placementBox(entries_[i].box);
    if (finiteBox(b)) refs.push_back(BuildRef{b, uint32_t(i)});
  }
  PrimitiveSplitter<Box> splitter(items);
  buildBvh(std::move(refs), settings, anySplit ? &splitter : nullptr, threadCount, tm, progress, bvh_);
}

template <class Box>
bool PrimitiveSet<Box>::intersect(RayHit &ray, const TraversalRay &tr, OnDemandRaycaster &raycaster,
                                  uint64_t stamp) const {
  if (bvh_.empty()) return false;
  bool any = false;
  const uint32_t *items = bvh_.items.data();
  traverseBvh(bvh_, ray, tr, [&](uint32_t first, uint32_t count) {
    bool hit = false;
    for (uint32_t i = first; i < first + count; i++) {
      const Entry &e = entries_[items[i]];
      StaticBox b;
      if (!boxAtTime(e.box, ray.time, b)) continue;
      float tmin, tmax;
      segmentOf(ray, tmin, tmax);
      if (tr.slab(&b.min.x, &b.max.x, tmin, tmax) > tmax) continue;
      if (e.node) {
        hit |= raycaster.visit(e.node, ray, tr, stamp);
      } else if (e.prim->id != ray.skipID && e.prim->intersect(ray)) {
        hit = true;
      }
    }
    any |= hit;
    return hit;
  });
  return any;
}

template <class Box>
void PrimitiveSet<Box>::clear() {
  std::vector<Entry>().swap(entries_);
  bvh_.clear();
}

template class PrimitiveSet<StaticBox>;
template class PrimitiveSet<MovingBox>;

} // namespace LUtils
