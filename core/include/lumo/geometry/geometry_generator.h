// GeometryGenerator: the base of everything the core's ray tracing meets,
// primitives and the generators that own them and fill hit records.
#pragma once

#include "lumo/geometry/ray_hit.h"
#include "utils/math/vector.h"

namespace LUtils {

class DynamicRaycaster;
struct IntersectionData;

// Called from any render thread at once; implementations only read their data
// during rendering. `owner` is the object that fills hit records for this one
// (hits climb the owner chain through fillHit); `id` is the primitive id stored
// as a ray's hit id and compared with its skip id. The core never deletes a
// generator it did not create, so the destructor is not virtual.
class GeometryGenerator {
public:
  GeometryGenerator *owner = nullptr;
  int id = -1;

  GeometryGenerator() = default;
  GeometryGenerator(const GeometryGenerator &) = default;
  GeometryGenerator &operator=(const GeometryGenerator &) = default;

  // 1 when the object stands for geometry it creates on demand.
  virtual int isDynamic() { return 0; }
  // Asked by the core when a ray reaches a collapsed dynamic object; returns
  // the bytes the expansion took. `ray` is the ray that reached it.
  virtual unsigned requestExpand(const RayHit *ray, int threadIndex, DynamicRaycaster *raycaster) {
    (void)ray, (void)threadIndex, (void)raycaster;
    return 0;
  }
  // Asked by the core to release what an expansion created; returns bytes freed.
  virtual unsigned requestCollapse(const RayHit *ray, int threadIndex, DynamicRaycaster *raycaster) {
    (void)ray, (void)threadIndex, (void)raycaster;
    return 0;
  }
  // Size of the object in bytes, for memory reports.
  virtual int objectSize() { return 0; }
  // Geometric normal at the hit of the bundle's current ray / of a ray; not
  // necessarily unit length. Both write into `out` and return it.
  virtual Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) {
    (void)rays;
    out.set(0.0f, 0.0f, 0.0f);
    return out;
  }
  virtual Vector &getGeomNormal(Vector &out, const RayHit &ray) {
    (void)ray;
    out.set(0.0f, 0.0f, 0.0f);
    return out;
  }
  // Smooth normal; the base answers the geometric normal.
  virtual Vector &getNormalBundle(Vector &out, const RayBundle &rays) { return getGeomNormalBundle(out, rays); }
  virtual Vector &getNormal(Vector &out, const RayHit &ray) { return getGeomNormal(out, ray); }
  // Fill the hit record for a hit on this object; the base forwards to the owner.
  virtual int fillHitBundle(const RayBundle &rays, IntersectionData &hit) {
    return owner ? owner->fillHitBundle(rays, hit) : 0;
  }
  virtual int fillHit(const RayHit &ray, IntersectionData &hit) { return owner ? owner->fillHit(ray, hit) : 0; }
  // Index of a child primitive among this object's children, or -1.
  virtual int getChildIndex(GeometryGenerator *child) {
    (void)child;
    return -1;
  }

protected:
  ~GeometryGenerator() = default;
};

} // namespace LUtils
