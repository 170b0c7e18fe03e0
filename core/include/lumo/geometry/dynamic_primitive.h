// DynamicPrimitive<Box>: a bounded primitive, intersected by the core through a
// tree over its box, optionally expanded on demand into child primitives.
#pragma once

#include "lumo/geometry/boxes.h"
#include "lumo/geometry/dynamic_raycaster.h"
#include "lumo/geometry/generic_primitive.h"

namespace LUtils {

// Box is StaticBox or MovingBox. A primitive whose isDynamic answers 1 is
// expanded by the core when a ray reaches its box: expand registers children
// through the raycaster and returns the bytes they take; collapse removes and
// frees them again. The core runs one expand or collapse at a time per
// primitive. Box queries and intersect run on many threads at once.
template <class Box> class DynamicPrimitive : public GenericPrimitive {
public:
  unsigned requestExpand(const RayHit *ray, int threadIndex, DynamicRaycaster *raycaster) override {
    (void)ray;
    return expand(raycaster, threadIndex);
  }
  unsigned requestCollapse(const RayHit *ray, int threadIndex, DynamicRaycaster *raycaster) override {
    (void)ray;
    if (raycaster) raycaster->notifyCollapse(threadIndex, this);
    return collapse(raycaster, threadIndex);
  }
  int intersect(RayHit &ray) override {
    (void)ray;
    return 0;
  }
  int getPrimitiveType() override { return primitiveNone; }
  // The primitive's box (for a MovingBox, over its time interval).
  virtual void getBBox(Box &box) = 0;
  // 1 when splitBBox gives boxes tighter than clipping getBBox; the tree
  // builder then uses spatial splits on this primitive.
  virtual int canSplitBBox() { return 0; }
  // Boxes of the parts of the primitive below (left) and above (right) the
  // plane at `value` on `dim`. StaticBox: dim is the axis 0..2. MovingBox: the
  // low two bits are the axis, dim >> 2 selects box0 (0) or box1 (1).
  virtual void splitBBox(int dim, float value, Box &left, Box &right) = 0;
  virtual unsigned expand(DynamicRaycaster *raycaster, int threadIndex) {
    (void)raycaster, (void)threadIndex;
    return 0;
  }
  virtual unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) {
    (void)raycaster, (void)threadIndex;
    return 0;
  }

protected:
  ~DynamicPrimitive() = default;
};

using StaticPrimitive = DynamicPrimitive<StaticBox>;
using MovingPrimitive = DynamicPrimitive<MovingBox>;

} // namespace LUtils
