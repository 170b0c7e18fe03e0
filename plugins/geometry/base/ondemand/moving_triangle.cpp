// MovingTriangle: its pool, set-up from two corner sets, ray test at the ray's
// time, normal, moving box and box split in either space.
#include "plugins/geometry/base/ondemand/moving_triangle.h"

#include "plugins/geometry/base/ondemand/leaf_triangle_math.h"

namespace LUtils {

namespace {
ObjectPool movingTrianglePool(sizeof(MovingTriangle), true, alignof(MovingTriangle) > 8 ? 16 : 8);

void widenInterval(MovingBox &box, float t0, float t1) {
  if (t0 < box.t0) box.t0 = t0;
  if (t1 > box.t1) box.t1 = t1;
}
} // namespace

ObjectPool &MovingTriangle::pool() { return movingTrianglePool; }

void MovingTriangle::init(const Vector start[3], const Vector end[3], float time0, float time1) {
  t0 = time0;
  t1 = time1;
  for (int k = 0; k < 3; k++) {
    vel[k] = (end[k] - start[k]) / (time1 - time0);
    base[k] = start[k] - vel[k] * time0;
  }
}

int MovingTriangle::intersect(RayHit &ray) {
  if (id == ray.skipID) return 0;
  const float tau = ray.time;
  if (t0 > tau || !(tau < t1)) return 0;
  return leaf::intersectCorners(this, cornerAt(0, tau), cornerAt(1, tau), cornerAt(2, tau), ray);
}

Vector &MovingTriangle::getGeomNormalBundle(Vector &out, const RayBundle &rays) {
  const float tau = rays.time[rays.current];
  return leaf::faceNormal(out, cornerAt(0, tau), cornerAt(1, tau), cornerAt(2, tau));
}

Vector &MovingTriangle::getGeomNormal(Vector &out, const RayHit &ray) {
  return leaf::faceNormal(out, cornerAt(0, ray.time), cornerAt(1, ray.time), cornerAt(2, ray.time));
}

void MovingTriangle::getBBox(MovingBox &box) {
  box.makeEmpty();
  box.t0 = t0;
  box.t1 = t1;
  for (int k = 0; k < 3; k++) {
    box.box0.extend(base[k]);
    box.box1.extend(vel[k]);
  }
}

void MovingTriangle::splitBBox(int dim, float value, MovingBox &left, MovingBox &right) {
  left.makeEmpty();
  right.makeEmpty();
  const int axis = dim & 3;
  const Vector *space = (dim >> 2) ? vel : base;
  const float d[3] = {space[0][axis] - value, space[1][axis] - value, space[2][axis] - value};
  leaf::splitParts(d, [&](int a, int b, float s, bool toLeft, bool toRight) {
    const Vector p = leaf::partPoint(base, a, b, s), q = leaf::partPoint(vel, a, b, s);
    for (MovingBox *box : {toLeft ? &left : nullptr, toRight ? &right : nullptr}) {
      if (!box) continue;
      box->box0.extend(p);
      box->box1.extend(q);
      widenInterval(*box, t0, t1);
    }
  });
  StaticBox &l = (dim >> 2) ? left.box1 : left.box0;
  StaticBox &r = (dim >> 2) ? right.box1 : right.box0;
  l.max[axis] = value;
  r.min[axis] = value;
}

} // namespace LUtils
