// The core's stored triangles: their stored form, normals and, for moving
// ones, their own test.
#include "lumo/geometry/ray_server_triangle.h"

#include "core/src/raytrace/triangle_sets.h"
#include "core/src/raytrace/watertight.h"

namespace LUtils {

namespace {

// Keeps the first corner and the two edges leaving it: corners (1,0,0), (3,0,0), (1,2,0) become
// (1,0,0), (2,0,0), (0,2,0).
void toStoredForm(const float *c, float *out) {
  for (int k = 0; k < 3; k++) {
    out[k] = c[k];
    out[3 + k] = c[3 + k] - c[k];
    out[6 + k] = c[6 + k] - c[k];
  }
}

// Undoes toStoredForm only up to float rounding: with a first coordinate of 1e8 and a second of 1,
// the edge rounds to -1e8 and the corner comes back as 0.
void fromStoredForm(const float *s, float *c) {
  for (int k = 0; k < 3; k++) {
    c[k] = s[k];
    c[3 + k] = s[k] + s[3 + k];
    c[6 + k] = s[k] + s[6 + k];
  }
}

// The cross product of the two edges, not normalised: edges (2,0,0) and (0,2,0) give (0,0,4),
// twice the area as length. In double the products of two floats are exact, so thin triangles lose
// less to cancellation.
Vector &storedNormal(const float *s, Vector &out) {
  double e1[3] = {s[3], s[4], s[5]}, e2[3] = {s[6], s[7], s[8]};
  out.set(float(e1[1] * e2[2] - e1[2] * e2[1]), float(e1[2] * e2[0] - e1[0] * e2[2]),
          float(e1[0] * e2[1] - e1[1] * e2[0]));
  return out;
}

// A block's corner rows (a corner's coordinate every fourth float) straight
// into the stored form, in one unrolled pass.
inline void storedFormOfRows(const float *rows, float out[9]) {
  for (int k = 0; k < 3; k++) {
    const float p = rows[4 * k];
    out[k] = p;
    out[3 + k] = rows[4 * (3 + k)] - p;
    out[6 + k] = rows[4 * (6 + k)] - p;
  }
}

// Takes nine doubles, corner after corner. The ray's hit fields are written only once the test has
// succeeded, so a miss leaves an earlier hit in place.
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
  // Coordinates lie four floats apart, so the second corner's y, k = 4, is read from rows[16].
  for (int k = 0; k < 9; k++) c[k] = rows[4 * k];
}

Vector RayServerTriangle::corner(uint64_t faceTag, int k) const {
  float c[9];
  corners(faceTag, c);
  return Vector(c[3 * k], c[3 * k + 1], c[3 * k + 2]);
}

void RayServerTriangle::baseTriangle(uint64_t faceTag, float out[9]) const {
  storedFormOfRows(TriangleBlock::cornersOf(faceTag), out);
}

// A hit record's: the stored form and its normal.
void RayServerTriangle::baseTriangle(uint64_t faceTag, float out[9], Vector &normal) const {
  storedFormOfRows(TriangleBlock::cornersOf(faceTag), out);
  storedNormal(out, normal);
}

// The face tag of the bundle's current ray selects the triangle; nothing stored in this object is
// read.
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

// The times are kept unchecked; if t1 is not above t0, intersect turns every ray away.
void RayServerMovingTriangle::set(GeometryGenerator *ownerGen, int index, const float startCorners[9],
                                  const float endCorners[9], float time0, float time1) {
  owner = ownerGen;
  id = index;
  toStoredForm(startCorners, start);
  toStoredForm(endCorners, end);
  t0 = time0;
  t1 = time1;
}

// Interpolates the stored forms themselves, so out holds a first corner and two edges, as
// storedNormal expects, and not three corners.
void RayServerMovingTriangle::trianglesAt(float t, float out[9]) const {
  movingCornersAt<float>(start, end, t0, t1, t, out);
}

int RayServerMovingTriangle::intersect(RayHit &ray) {
  // The end time is left out, so of two segments covering 0..0.5 and 0.5..1 a ray at 0.5 meets
  // just the second and is not tested twice.
  if (!(t0 <= ray.time && ray.time < t1)) return 0;
  float s[9], e[9];
  // Unlike the normals, the hit test needs real corners, so both ends are rebuilt before they are
  // interpolated, with the result in double for hitTriangle.
  fromStoredForm(start, s);
  fromStoredForm(end, e);
  double c[9];
  movingCornersAt(s, e, t0, t1, ray.time, c);
  return intersectCorners(this, c, ray);
}

// A moving triangle can turn as it goes, so the normal is worked out at the current ray's own
// time.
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
