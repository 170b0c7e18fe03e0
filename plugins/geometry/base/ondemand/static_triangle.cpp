// StaticTriangle: its pool, ray test, normal, box and box split.
#include "plugins/geometry/base/ondemand/static_triangle.h"

#include "plugins/geometry/base/ondemand/leaf_triangle_math.h"

namespace LUtils {

namespace {
// Built when the library loads, released (without destructors) when it unloads.
ObjectPool staticTrianglePool(sizeof(StaticTriangle), true, alignof(StaticTriangle) > 8 ? 16 : 8);
} // namespace

ObjectPool &StaticTriangle::pool() { return staticTrianglePool; }

int StaticTriangle::intersect(RayHit &ray) {
  if (id == ray.skipID) return 0;
  return leaf::intersectCorners(this, v[0], v[1], v[2], ray);
}

Vector &StaticTriangle::getGeomNormalBundle(Vector &out, const RayBundle &) {
  return leaf::faceNormal(out, v[0], v[1], v[2]);
}

Vector &StaticTriangle::getGeomNormal(Vector &out, const RayHit &) { return leaf::faceNormal(out, v[0], v[1], v[2]); }

void StaticTriangle::getBBox(StaticBox &box) {
  box.makeEmpty();
  for (const Vector &p : v) box.extend(p);
}

void StaticTriangle::splitBBox(int dim, float value, StaticBox &left, StaticBox &right) {
  leaf::splitStaticBox(v, dim, value, left, right);
}

} // namespace LUtils
