// The ray arithmetic both voxel trees share: inverse direction and slab test
// against the tree's box, a leaf's segment, the triangle's plane and weights
// in double precision over single-precision corners, and the hit written to
// the ray. The two walks (SDTree::intersect, MBTree::intersect) are the same
// front-to-back walk with a stack; each says where and why it differs.
#pragma once

#include <cmath>

#include "lumo/geometry/ray_hit.h"

namespace LUtils {

// A ray as the traversals read it. best starts at the ray's maximum
// distance (and its current hit), at most 1e30.
struct TreeRay {
  const float *org;
  const float *dir;
  double inv[3]; // 1 / direction, clamped to +-1e18 (a zero keeps its sign)
  int sign[3];   // sign bit of the direction
  double best;
  double tnear, tfar;

  // Sets up the ray and clips it to the box; false when it misses the box.
  bool begin(const RayHit &ray, const float pmin[3], const float pmax[3]) {
    org = &ray.origin.x;
    dir = &ray.direction.x;
    for (int k = 0; k < 3; k++) {
      double i = 1.0 / double(dir[k]);
      inv[k] = i > 1e18 ? 1e18 : (i < -1e18 ? -1e18 : i);
      sign[k] = std::signbit(dir[k]) ? 1 : 0;
    }
    best = double(1e30f);
    if (ray.maxDist < best) best = ray.maxDist;
    if (ray.hitDist < best) best = ray.hitDist;
    tnear = ray.minDist;
    tfar = best;
    for (int k = 0; k < 3; k++) {
      double a = ((sign[k] ? pmax[k] : pmin[k]) - double(org[k])) * inv[k];
      double b = ((sign[k] ? pmin[k] : pmax[k]) - double(org[k])) * inv[k];
      if (a > tnear) tnear = a;
      if (b < tfar) tfar = b;
    }
    return !(tnear > tfar * (1.0 + 1.0 / 1048576.0));
  }

  // A leaf's segment [near, far], widened a little so that a face on the
  // leaf's boundary is still found, within the ray's own range and short of
  // the nearest hit so far.
  void leafSegment(const RayHit &ray, double near, double far, double &lo, double &hi) const {
    lo = near * 0.99999 - 1e-5;
    if (lo < ray.minDist) lo = ray.minDist;
    hi = far * 1.00001 + 1e-5;
    if (hi > best) hi = best;
  }
};

// The plane of a triangle with corner p0 and single-precision edges e1, e2
// as the ray meets it: the hit lies at nv / nd.
struct TrianglePlane {
  float e1[3], e2[3];
  double d[3];
  double nd, nv;

  TrianglePlane(const float p0[3], const float p1[3], const float p2[3], const TreeRay &r) {
    for (int k = 0; k < 3; k++) {
      e1[k] = p1[k] - p0[k];
      e2[k] = p2[k] - p0[k];
      d[k] = double(p0[k]) - r.org[k];
    }
    double nx = double(e1[1]) * e2[2] - double(e1[2]) * e2[1];
    double ny = double(e1[2]) * e2[0] - double(e1[0]) * e2[2];
    double nz = double(e1[0]) * e2[1] - double(e1[1]) * e2[0];
    nd = nx * r.dir[0] + ny * r.dir[1] + nz * r.dir[2];
    nv = nx * d[0] + ny * d[1] + nz * d[2];
  }

  // The weights u (corner 1) and v (corner 2), rounded to single precision;
  // false when the crossing lies outside the triangle.
  bool weights(const TreeRay &r, float *u, float *v) const {
    double inverse = 1.0 / nd;
    double qx = d[1] * r.dir[2] - d[2] * r.dir[1];
    double qy = d[2] * r.dir[0] - d[0] * r.dir[2];
    double qz = d[0] * r.dir[1] - d[1] * r.dir[0];
    *u = float((e2[0] * qx + e2[1] * qy + e2[2] * qz) * inverse);
    if (*u * *u > *u) return false;
    *v = float(-(e1[0] * qx + e1[1] * qy + e1[2] * qz) * inverse);
    return !((*v - 1 + *u) * *v > 0);
  }
};

// A node still to visit with its segment of the ray.
template <class Node> struct TreeStackEntry {
  const Node *node;
  double tnear, tfar;
};

// Writes a hit of face `face` of primitive `primitiveId` into the ray.
inline void writeTreeHit(RayHit &ray, double t, float u, float v, int face, int primitiveId) {
  ray.hitDist = t;
  ray.w0 = 1 - u - v;
  ray.w1 = u;
  ray.w2 = v;
  ray.faceIndex = face;
  ray.faceTag = makeFaceTag(primitiveId, face);
}

} // namespace LUtils
