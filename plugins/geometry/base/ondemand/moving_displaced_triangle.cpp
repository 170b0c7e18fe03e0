// MovingDisplacedTriangle: corner motion, sampled box, grid expand and
// finite-difference normals at the ray's time.
#include "plugins/geometry/base/ondemand/moving_displaced_triangle.h"

#include "plugins/geometry/base/ondemand/displaced_normal.h"
#include "plugins/geometry/base/ondemand/displacement_grid_impl.h"
#include "plugins/geometry/base/ondemand/presampled_box.h"

namespace LUtils {

namespace {

// The undisplaced point at (w, u, v) of corners p with normals nn moved by d
// (its tangential part along the face edges).
Vector displacedAt(const Vector p[3], const Vector nn[3], float w, float u, float v, const Vector &d) {
  return blendCorners(p, w, u, v) + blendCorners(nn, w, u, v) * d.z + (p[1] - p[0]) * d.x + (p[2] - p[0]) * d.y;
}

} // namespace

// Rewrites the two corner sets as a value at time 0 plus a velocity, then samples the displacement
// over the whole face to get the moving box. owner has to be set before the sampling, because
// faceIndex asks it for the face number that each displacement query needs. No vertices or
// triangles are made here; that waits for expand.
void MovingDisplacedTriangle::init(MovingDisplacementFunc *d, const float edges[3], const Vector p0[3],
                                   const Vector n0[3], const Vector p1[3], const Vector n1[3], float time0, float time1,
                                   int threadIndex, GeometryGenerator *o, int i) {
  owner = o;
  id = i;
  displacement = d;
  t0 = time0;
  t1 = time1;
  // An interval of equal times has no motion to extrapolate.
  const float dt = time1 - time0;
  const float inv = dt > 0.0f ? 1.0f / dt : 0.0f;
  for (int k = 0; k < 3; k++) {
    edgeSubdivs[k] = edges[k];
    Pvel[k] = (p1[k] - p0[k]) * inv;
    // Runs the motion back to time 0. A coordinate of 2 at time 0.25 and 3 at 0.75 gives inv = 2,
    // velocity 2 and base 1.5, and 1.5 + 2 * 0.25 is 2 again.
    Pbase[k] = p0[k] - Pvel[k] * time0;
    Nvel[k] = (n1[k] - n0[k]) * inv;
    Nbase[k] = n0[k] - Nvel[k] * time0;
  }
  Vector pEnd[3], nEnd[3];
  for (int k = 0; k < 3; k++) {
    // These are the corners at time 1, not at time1: the box and the grid both use the values at 0
    // and 1, even when the interval covers less.
    pEnd[k] = Pbase[k] + Pvel[k];
    nEnd[k] = Nbase[k] + Nvel[k];
  }
  const int face = faceIndex();
  PresampledBox start, motion;
  const int res = grid::resolution(edgeSubdivs);
  const float step = 1.0f / float(res);
  for (int r = 0; r <= res; r++)
    for (int c = 0; c <= res - r; c++) {
      const float u = float(c) * step, v = float(r) * step, w = 1.0f - u - v;
      const Vector da = d->getDisplacement(threadIndex, face, u, v, nullptr, 0.0f);
      const Vector db = d->getDisplacement(threadIndex, face, u, v, nullptr, 1.0f);
      const Vector x0 = displacedAt(Pbase, Nbase, w, u, v, da), x1 = displacedAt(pEnd, nEnd, w, u, v, db);
      start.add(da, x0);
      // The point x0 is repeated, so this call adds only db: start receives the displacements of
      // both times.
      start.add(db, x0);
      motion.add(da, x1 - x0);
    }
  // Has to follow the sampling, which needs the requested resolution. With all edge values at 1,
  // expand builds a single triangle.
  if (start.flat())
    for (float &e : edgeSubdivs) e = 1.0f;
  box.t0 = t0;
  box.t1 = t1;
  box.box0 = start.points;
  // box1 bounds the change from time 0 to time 1, that is the velocities, matching the base and
  // vel split of the grid's vertices.
  box.box1 = motion.points;
  widenPresampledBox(box.box0);
  widenPresampledBox(box.box1);
  // -1 makes the first expand reserve indices, and n = 0 marks that there are no vertices yet.
  childIdBase = -1;
  n = 0;
}

int MovingDisplacedTriangle::faceIndex() { return owner ? owner->getChildIndex(this) : 0; }

void MovingDisplacedTriangle::cornersAt(float t, Vector out[3]) const {
  for (int k = 0; k < 3; k++) out[k] = Pbase[k] + Pvel[k] * t;
}

// The hit grid triangle computes the normal from its own displaced corners; the base class answers
// only when there is no hit.
Vector &MovingDisplacedTriangle::getGeomNormalBundle(Vector &out, const RayBundle &rays) {
  GenericPrimitive *hit = rays.hitPrim[rays.current];
  if (!hit) return GeometryGenerator::getGeomNormalBundle(out, rays);
  return hit->getGeomNormalBundle(out, rays);
}

Vector &MovingDisplacedTriangle::getGeomNormal(Vector &out, const RayHit &ray) {
  if (!ray.hitPrim) return GeometryGenerator::getGeomNormal(out, ray);
  return ray.hitPrim->getGeomNormal(out, ray);
}

// The hit id less childIdBase names the grid triangle, so expand must have reserved the ids.
// Because this grid spans the whole face, the region weights serve directly as face weights, with
// y and z as the face's u and v.
Vector &MovingDisplacedTriangle::getNormalBundle(Vector &out, const RayBundle &rays) {
  const int i = rays.current;
  const float w[3] = {rays.w0[i], rays.w1[i], rays.w2[i]};
  const float t = rays.time[i];
  const Vector f = regionWeights(rays.hitID[i] - childIdBase, w);
  const int face = faceIndex();
  const int thread = rays.threadIndex;
  Vector p[3];
  cornersAt(t, p);
  const Vector nrm = displaced::unitNormal(displacement->getNormal(0, face, f.y, f.z, t));
  out = displaced::regionDifferenceNormal(nrm, p, corners, f, [&](const Vector &fw) {
    return displacement->getDisplacement(thread, face, fw.y, fw.z, nullptr, t).z;
  });
  return out;
}

// Uses the corners, normal and displacement at ray.time, with step passed in by the caller. Only
// z, the displacement along the normal, enters the difference; the tangential x and y do not.
Vector &MovingDisplacedTriangle::getSteppedNormal(Vector &out, const RayHit &ray, float step) {
  const float w[3] = {ray.w0, ray.w1, ray.w2};
  const Vector f = faceWeights(ray.hitID - childIdBase, w);
  const int face = faceIndex();
  Vector p[3];
  cornersAt(ray.time, p);
  const Vector nrm = displaced::unitNormal(displacement->getNormal(0, face, f.y, f.z, ray.time));
  out = displaced::steppedNormal(nrm, p, f, step, [&](const Vector &fw) {
    return displacement->getDisplacement(ray.threadIndex, face, fw.y, fw.z, nullptr, ray.time).z;
  });
  return out;
}

// The vertices come first, since the grid's expand reads the n and visibility that buildVertices
// sets. Pbase and Pvel are passed twice because the region's corners are also the face's.
unsigned MovingDisplacedTriangle::expand(DynamicRaycaster *raycaster, int threadIndex) {
  const unsigned bytes =
      buildVertices(*displacement, threadIndex, faceIndex(), Pbase, Pvel, Nbase, Nvel, Pbase, Pvel, edgeSubdivs);
  return bytes + MovingGrid::expand(raycaster, threadIndex);
}

// The triangles go first, as they read the vertex arrays through owner. childIdBase survives, and
// edgeSubdivs is unchanged, so the next expand rebuilds the same n and fits the same id range.
unsigned MovingDisplacedTriangle::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  const unsigned bytes = MovingGrid::collapse(raycaster, threadIndex);
  return bytes + freeVertices();
}

} // namespace LUtils
