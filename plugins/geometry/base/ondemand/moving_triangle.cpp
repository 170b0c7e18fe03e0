// MovingTriangle: its pool, set-up from two corner sets, ray test at the ray's
// time, normal, moving box and box split in either space.
#include "plugins/geometry/base/ondemand/moving_triangle.h"

#include "plugins/geometry/base/ondemand/leaf_triangle_math.h"

namespace LUtils {

namespace {
// Keeps each corner as a straight line in time and answers the ray test, the normals and the boxes
// from that one form. init fills it together with the interval, so it has to run first. The leaf
// helpers do the geometry, on corners at one time or on the whole motion.
ObjectPool movingTrianglePool(sizeof(MovingTriangle), true, alignof(MovingTriangle) > 8 ? 16 : 8);
} // namespace

ObjectPool &MovingTriangle::pool() { return movingTrianglePool; }

void MovingTriangle::init(const Vector start[3], const Vector end[3], float time0, float time1) {
  t0 = time0;
  t1 = time1;
  for (int k = 0; k < 3; k++) {
    // For times 0.25 and 0.75 and x going from 1 to 3, vel is 4 and base 0; equal times would
    // divide by zero.
    vel[k] = (end[k] - start[k]) / (time1 - time0);
    base[k] = start[k] - vel[k] * time0;
  }
}

int MovingTriangle::intersect(RayHit &ray) {
  if (id == ray.skipID) return 0;
  const float tau = ray.time;
  // Half-open, so at a time shared by two adjoining intervals only the later one answers; a NaN
  // time fails the second test.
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

void MovingTriangle::getBBox(MovingBox &box) { leaf::movingBoxOf(base, vel, t0, t1, box); }

void MovingTriangle::splitBBox(int dim, float value, MovingBox &left, MovingBox &right) {
  leaf::splitMovingBox(base, vel, t0, t1, dim, value, left, right);
}

} // namespace LUtils
