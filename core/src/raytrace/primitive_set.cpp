// Bounded primitives: box placement, spatial-split clipping through splitBBox,
// and the leaf test that expands dynamic primitives on the way.
#include "core/src/raytrace/primitive_set.h"

#include <type_traits>

#include "core/src/raytrace/on_demand_raycaster.h"

namespace LUtils {

namespace {

StaticBox placementBox(const StaticBox &b) { return b; }
// Written as a negated comparison so that a NaN time takes the empty-box branch too, along with an
// interval that runs backwards; swept is asked only for ordered times.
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
// Both ends of the interval count, so a box with t0 equal to t1 can still be met at exactly that
// time; a NaN ray time fails the test and the entry is passed over.
bool boxAtTime(const MovingBox &b, float t, StaticBox &out) {
  if (!(b.t0 <= t && t <= b.t1)) return false;
  out = b.at(t);
  return true;
}

template <class Box> class PrimitiveSplitter : public RefSplitter {
public:
  using Item = std::pair<DynamicPrimitive<Box> *, bool>;
  explicit PrimitiveSplitter(const std::vector<Item> &items) : items_(items) {}
  bool canSplit(uint32_t item) const override { return items_[item].second; }
  // splitBBox is told only the axis and position, not how far earlier splits have narrowed this
  // reference, so its halves are cut back to box. If the reference is down to x 2..4 and a split
  // at 3 gives 0..3 and 3..10, the results are 2..3 and 3..4.
  void split(uint32_t item, const StaticBox &box, int axis, float pos, StaticBox &left,
             StaticBox &right) const override {
    Box l, r;
    items_[item].first->splitBBox(axis, pos, l, r);
    left = intersectBoxes(placementBox(l), box);
    right = intersectBoxes(placementBox(r), box);
  }

private:
  // Held by reference: the vector must outlive the splitter, as the local one in build does.
  const std::vector<Item> &items_;
};

} // namespace

template <class Box> void PrimitiveSet<Box>::add(DynamicPrimitive<Box> *prim, DynamicNode *node) {
  Entry e;
  e.prim = prim;
  e.node = node;
  prim->getBBox(e.box);
  // Spatial splits of moving boxes would have to clip in time as well; they
  // are placed whole.
  e.splittable = std::is_same<Box, StaticBox>::value && prim->canSplitBBox() != 0;
  entries_.push_back(e);
}

template <class Box> void PrimitiveSet<Box>::build(const BvhBuildSettings &settings, BuildTasks &tasks) {
  BuildRefs refs;
  refs.reserve(entries_.size());
  std::vector<typename PrimitiveSplitter<Box>::Item> items(entries_.size());
  bool anySplit = false;
  for (size_t i = 0; i < entries_.size(); i++) {
    items[i] = {entries_[i].prim, entries_[i].splittable};
    anySplit |= entries_[i].splittable;
    StaticBox b = placementBox(entries_[i].box);
    // A primitive without a finite box gets no reference, so no ray finds it here. It keeps its
    // place in entries_, because each reference carries the entry's index.
    if (finiteBox(b)) refs.push_back(BuildRef{b, uint32_t(i), 0});
  }
  PrimitiveSplitter<Box> splitter(items);
  buildWideBvh(tasks, refs, settings, anySplit ? &splitter : nullptr, LeafShape{1, 16}, bvh_);
  // Sized from refs after the build, not from entries_: skipped boxes make it shorter and spatial
  // splits can list one entry several times.
  items_.resize(refs.size());
  for (size_t i = 0; i < refs.size(); i++) items_[i] = refs[i].item;
}

template <class Box>
bool PrimitiveSet<Box>::intersect(RayHit &ray, const TraversalRay &tr, OnDemandRaycaster &raycaster) const {
  if (bvh_.empty()) return false;
  bool any = false;
  auto leaf = [&](uint32_t first, uint32_t count) -> int {
    bool hit = false;
    for (uint32_t i = first; i < first + count; i++) {
      const Entry &e = entries_[items_[i]];
      StaticBox b;
      if (!boxAtTime(e.box, ray.time, b)) continue;
      float tmin, tmax;
      // The range is read afresh for each entry, since a hit on an earlier one may have shortened
      // the ray.
      segmentOf(ray, tmin, tmax);
      if (!tr.enters(&b.min.x, &b.max.x, tmin, tmax)) continue;
      // A dynamic primitive is never intersected itself: visit expands it if needed and runs this
      // same function on its children, where skipID is compared with each child's own id.
      if (e.node) {
        hit |= raycaster.visit(e.node, ray, tr);
      } else if (e.prim->id != ray.skipID && e.prim->intersect(ray)) {
        hit = true;
      }
      if (hit && tr.anyHit) break;
    }
    any |= hit;
    if (!hit) return walkOn;
    return tr.anyHit ? walkStop : walkShortened;
  };
  walkWide(bvh_, ray, tr, leaf);
  return any;
}

// Swapping with empty vectors gives the memory back, which vector::clear would not; bytes() counts
// capacity.
template <class Box> void PrimitiveSet<Box>::clear() {
  std::vector<Entry>().swap(entries_);
  std::vector<uint32_t>().swap(items_);
  bvh_.clear();
}

// The header declares these two extern, so this is where their code is generated. Another box type
// needs a line in both places and its own placementBox and boxAtTime.
template class PrimitiveSet<StaticBox>;
template class PrimitiveSet<MovingBox>;

} // namespace LUtils
