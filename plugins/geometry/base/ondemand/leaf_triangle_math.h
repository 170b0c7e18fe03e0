// The ray test, face normal and box split that the pooled leaf triangles
// share, over the three corners at the ray's time.
#pragma once

#include <initializer_list>

#include "lumo/geometry/boxes.h"
#include "lumo/geometry/generic_primitive.h"

namespace LUtils {
namespace leaf {

// The triangle p0 p1 p2 against ray, recording a hit for prim. The tests run
// in this order and stop at the first that fails: parallel (det exactly 0),
// distance strictly between the bounds and before the nearest hit, u in
// [0, 1], v in [0, 1 - u]. Each rejection is written as "not accepted", so
// that NaN bounds, distances or weights never record a hit.
inline int intersectCorners(GenericPrimitive *prim, const Vector &p0, const Vector &p1, const Vector &p2, RayHit &ray) {
  const Vector e1 = p1 - p0, e2 = p2 - p0;
  const double e1x = e1.x, e1y = e1.y, e1z = e1.z, e2x = e2.x, e2y = e2.y, e2z = e2.z;
  const double nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
  const double dx = ray.direction.x, dy = ray.direction.y, dz = ray.direction.z;
  const double det = dx * nx + dy * ny + dz * nz;
  if (det == 0.0) return 0;
  const double inv = 1.0 / det;
  const double wx = double(p0.x) - double(ray.origin.x), wy = double(p0.y) - double(ray.origin.y),
               wz = double(p0.z) - double(ray.origin.z);
  const double t = (nx * wx + ny * wy + nz * wz) * inv;
  if (!((t - ray.minDist) * (t - ray.maxDist) < 0.0) || !(t < ray.hitDist)) return 0;
  const double qx = wy * dz - wz * dy, qy = wz * dx - wx * dz, qz = wx * dy - wy * dx;
  const float u = float((e2x * qx + e2y * qy + e2z * qz) * inv);
  if (!(u * u <= u)) return 0;
  const float v = float((0.0 - (e1x * qx + e1y * qy + e1z * qz)) * inv);
  if (!((v - 1.0f + u) * v <= 0.0f)) return 0;
  ray.hitDist = t;
  ray.w1 = u;
  ray.w2 = v;
  ray.w0 = 1.0f - u - v;
  ray.hitPrim = prim;
  ray.hitID = prim->id;
  return 1;
}

// (p1 - p0) x (p2 - p0): edges in single precision, the product in double.
inline Vector &faceNormal(Vector &out, const Vector &p0, const Vector &p1, const Vector &p2) {
  const Vector e1 = p1 - p0, e2 = p2 - p0;
  const double ax = e1.x, ay = e1.y, az = e1.z, bx = e2.x, by = e2.y, bz = e2.z;
  out.set(float(ay * bz - az * by), float(az * bx - ax * bz), float(ax * by - ay * bx));
  return out;
}

// Walks the parts of a triangle on each side of a plane: d[k] is corner k's
// signed distance to it. part(a, b, s, left, right) is called for every corner
// (a == b, s == 0) that reaches a side (on the plane: both), then for every
// edge (0,1), (1,2), (2,0) that crosses the plane strictly, with the
// crossing's factor s from corner a towards corner b (both sides).
template <class Part> void splitParts(const float d[3], Part part) {
  for (int k = 0; k < 3; k++) part(k, k, 0.0f, d[k] <= 0.0f, d[k] >= 0.0f);
  for (int a = 0; a < 3; a++) {
    const int b = (a + 1) % 3;
    if (d[a] * d[b] < 0.0f) part(a, b, (0.0f - d[a]) / (d[b] - d[a]), true, true);
  }
}

// Corner a, or the point a fraction s from corner a towards corner b.
inline Vector partPoint(const Vector *p, int a, int b, float s) { return a == b ? p[a] : p[a] + (p[b] - p[a]) * s; }

// The boxes of triangle p on each side of the plane at value on axis dim.
inline void splitStaticBox(const Vector p[3], int dim, float value, StaticBox &left, StaticBox &right) {
  left.makeEmpty();
  right.makeEmpty();
  const float d[3] = {p[0][dim] - value, p[1][dim] - value, p[2][dim] - value};
  splitParts(d, [&](int a, int b, float s, bool toLeft, bool toRight) {
    const Vector q = partPoint(p, a, b, s);
    if (toLeft) left.extend(q);
    if (toRight) right.extend(q);
  });
  left.max[dim] = value;
  right.min[dim] = value;
}

// The moving boxes of a triangle with corners base + vel t over [t0, t1) on
// each side of the plane: dim & 3 is the axis, dim >> 2 the space split (0:
// base, 1: vel); each part's corners extend both boxes with one factor.
inline void splitMovingBox(const Vector base[3], const Vector vel[3], float t0, float t1, int dim, float value,
                           MovingBox &left, MovingBox &right) {
  left.makeEmpty();
  right.makeEmpty();
  const int axis = dim & 3;
  const Vector *space = (dim >> 2) ? vel : base;
  const float d[3] = {space[0][axis] - value, space[1][axis] - value, space[2][axis] - value};
  splitParts(d, [&](int a, int b, float s, bool toLeft, bool toRight) {
    const Vector p = partPoint(base, a, b, s), q = partPoint(vel, a, b, s);
    for (MovingBox *box : {toLeft ? &left : nullptr, toRight ? &right : nullptr}) {
      if (!box) continue;
      box->box0.extend(p);
      box->box1.extend(q);
      if (t0 < box->t0) box->t0 = t0;
      if (t1 > box->t1) box->t1 = t1;
    }
  });
  StaticBox &l = (dim >> 2) ? left.box1 : left.box0;
  StaticBox &r = (dim >> 2) ? right.box1 : right.box0;
  l.max[axis] = value;
  r.min[axis] = value;
}

// The interval and the boxes of base and vel.
inline void movingBoxOf(const Vector base[3], const Vector vel[3], float t0, float t1, MovingBox &box) {
  box.makeEmpty();
  box.t0 = t0;
  box.t1 = t1;
  for (int k = 0; k < 3; k++) {
    box.box0.extend(base[k]);
    box.box1.extend(vel[k]);
  }
}

} // namespace leaf
} // namespace LUtils
