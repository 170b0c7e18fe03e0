// The core's stored triangles: their stored form, normals and, for moving
// ones, their own test.
#include "lumo/geometry/ray_server_triangle.h"

#include "core/src/raytrace/triangle_sets.h"
#include "core/src/raytrace/watertight.h"

namespace LUtils {

namespace {

void toStoredForm(const float *c, float *out) {
  for (int k = 0; k < 3; k++) {
    out[k] = c[k];
    out[3 + k] = c[3 + k] - c[k];
    out[6 + k] = c[6 + k] - c[k];
  }
}

void fromStoredForm(const float *s, float *c) {
  for (int k = 0; k < 3; k++) {
    c[k] = s[k];
    c[3 + k] = s[k] + s[3 + k];
    c[6 + k] = s[k] + s[6 + k];
  }
}

// e1 x e2 in double, rounded once to float.
inline Vector &edgesNormal(const float *f1, const float *f2, Vector &out) {
  double e1[3] = {f1[0], f1[1], f1[2]}, e2[3] = {f2[0], f2[1], f2[2]};
  out.set(float(e1[1] * e2[2] - e1[2] * e2[1]), float(e1[2] * e2[0] - e1[0] * e2[2]),
          float(e1[0] * e2[1] - e1[1] * e2[0]));
  return out;
}

Vector &storedNormal(const float *s, Vector &out) { return edgesNormal(s + 3, s + 6, out); }

int intersectCorners(GenericPrimitive *self, const double *c, RayHit &ray) {
  if (ray.skipsTriangle(self->id)) return 0;
  WatertightRay wr(ray);
  double tmin, tmax, t, w0, w1, w2;
  rayRange(ray, tmin, tmax);
  if (!hitTriangle(wr, c, c + 3, c + 6, tmin, tmax, t, w0, w1, w2)) return 0;
  ray.hitDist = t;
  ray.w0 = float(w0);
  ray.w1 = float(w1);
  ray.w2 = float(w2);
  ray.hitPrim = self;
  ray.hitID = self->id;
  return 1;
}

} // namespace

void RayServerTriangle::corners(uint64_t faceTag, float c[9]) {
  const float *rows = TriangleBlock::cornersOf(faceTag);
  for (int k = 0; k < 9; k++) c[k] = rows[4 * k];
}

Vector RayServerTriangle::corner(uint64_t faceTag, int k) const {
  float c[9];
  corners(faceTag, c);
  return Vector(c[3 * k], c[3 * k + 1], c[3 * k + 2]);
}

void RayServerTriangle::baseTriangle(uint64_t faceTag, float out[9]) const {
  float c[9];
  corners(faceTag, c);
  toStoredForm(c, out);
}

// A hit record's: the corners read from the block's rows straight into the
// stored form and the normal from the edges still at hand, each value the
// same as corners, toStoredForm and storedNormal give (the edges out of
// the rows, where the unrolled copy costs a third of the loops).
void RayServerTriangle::baseTriangle(uint64_t faceTag, float out[9], Vector &normal) const {
  const float *rows = TriangleBlock::cornersOf(faceTag);
  float p[3], e1[3], e2[3];
  for (int k = 0; k < 3; k++) {
    p[k] = rows[4 * k];
    e1[k] = rows[4 * (3 + k)] - p[k];
    e2[k] = rows[4 * (6 + k)] - p[k];
  }
  for (int k = 0; k < 3; k++) {
    out[k] = p[k];
    out[3 + k] = e1[k];
    out[6 + k] = e2[k];
  }
  edgesNormal(e1, e2, normal);
}

Vector &RayServerTriangle::getGeomNormalBundle(Vector &out, const RayBundle &rays) {
  float s[9];
  baseTriangle(rays.faceTag[rays.current], s, out);
  return out;
}

Vector &RayServerTriangle::getGeomNormal(Vector &out, const RayHit &ray) {
  float s[9];
  baseTriangle(ray.faceTag, s, out);
  return out;
}

void RayServerMovingTriangle::set(GeometryGenerator *ownerGen, int index, const float startCorners[9],
                                  const float endCorners[9], float time0, float time1) {
  owner = ownerGen;
  id = index;
  toStoredForm(startCorners, start);
  toStoredForm(endCorners, end);
  t0 = time0;
  t1 = time1;
}

void RayServerMovingTriangle::trianglesAt(float t, float out[9]) const {
  movingCornersAt<float>(start, end, t0, t1, t, out);
}

int RayServerMovingTriangle::intersect(RayHit &ray) {
  if (!(t0 <= ray.time && ray.time < t1)) return 0;
  float s[9], e[9];
  fromStoredForm(start, s);
  fromStoredForm(end, e);
  double c[9];
  movingCornersAt(s, e, t0, t1, ray.time, c);
  return intersectCorners(this, c, ray);
}

Vector &RayServerMovingTriangle::getGeomNormalBundle(Vector &out, const RayBundle &rays) {
  float s[9];
  trianglesAt(rays.time[rays.current], s);
  return storedNormal(s, out);
}

Vector &RayServerMovingTriangle::getGeomNormal(Vector &out, const RayHit &ray) {
  float s[9];
  trianglesAt(ray.time, s);
  return storedNormal(s, out);
}

} // namespace LUtils
