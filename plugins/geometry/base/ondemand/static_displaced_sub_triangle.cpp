// StaticDisplacedSubTriangle: its pool, presampled box, grid expand and
// finite-difference normals.
#include "plugins/geometry/base/ondemand/static_displaced_sub_triangle.h"

#include <cmath>

#include "plugins/geometry/base/ondemand/displaced_normal.h"
#include "plugins/geometry/base/ondemand/displacement_grid_impl.h"
#include "plugins/geometry/base/ondemand/presampled_box.h"
#include "plugins/geometry/base/ondemand/static_displaced_triangle.h"

namespace LUtils {

namespace {
// Bounds a region's displaced surface by sampling it once, then builds and drops a grid of
// triangles over it on demand. The sampling in init and the vertex build in expand use the same
// edge values and the same displacement formula, so the box is taken from the points the grid is
// made of. Owner is the link to the face: its index and corners are reached through it. The normal
// queries do not read the grid's vertices; they turn a hit back into face weights and take
// differences of the displacement there.
ObjectPool staticDisplacedSubTrianglePool(sizeof(StaticDisplacedSubTriangle), true,
                                          alignof(StaticDisplacedSubTriangle) > 8 ? 16 : 8);

} // namespace

ObjectPool &StaticDisplacedSubTriangle::pool() { return staticDisplacedSubTrianglePool; }

// The owner may itself be a piece of a face, so its faceTriangle pointer is followed to the whole
// face, whose corners span the tangential directions.
StaticDisplacedTriangle *StaticDisplacedSubTriangle::faceTriangle() const {
  return static_cast<StaticDisplacedTriangle *>(owner)->faceTriangle;
}

int StaticDisplacedSubTriangle::faceIndex() const { return static_cast<StaticDisplacedTriangle *>(owner)->faceIndex(); }

void StaticDisplacedSubTriangle::init(StaticDisplacementFunc *d, const float edges[3], const Vector p[3],
                                      const Vector nrm[3], const Vector faceCorners[3], int threadIndex) {
  displacement = d;
  for (int k = 0; k < 3; k++) {
    P[k] = p[k];
    N[k] = nrm[k];
    corners[k] = faceCorners[k];
    edgeSubdivs[k] = edges[k];
  }
  const Vector *F = faceTriangle()->P;
  const int face = faceIndex();
  PresampledBox sampled;
  d->beginProgress("Presampling displacement...");
  const int res = grid::resolution(edgeSubdivs);
  const float inv = 1.0f / float(res);
  // Walks the triangular lattice row by row, with r + c at most res; a res of 2 gives rows of 3, 2
  // and 1 points, 6 samples in all.
  for (int r = 0; r <= res; r++) {
    // Aborts are looked at once per row and only end the sampling; the code below still runs, so
    // the progress is closed and the fields are set.
    if (d->checkAbort()) break;
    for (int c = 0; c <= res - r; c++) {
      const float w = 1.0f - float(c) * inv - float(r) * inv, u = float(c) * inv, v = float(r) * inv;
      // The displacement is asked in weights of the whole face, while P and N below are blended
      // with weights of this region.
      const Vector f = faceWeightsAt(w, u, v);
      const Vector dd = d->getDisplacement(threadIndex, face, f.y, f.z, nullptr);
      // The z part moves along the blended normal; x and y move along the face's own edges, not
      // the region's, so they mean the same in every region of that face.
      sampled.add(dd, blendCorners(P, w, u, v) + blendCorners(N, w, u, v) * dd.z + (F[1] - F[0]) * dd.x +
                          (F[2] - F[0]) * dd.y);
    }
  }
  d->endProgress();
  if (sampled.flat())
    for (float &e : edgeSubdivs) e = 1.0f;
  box = sampled.points;
  widenPresampledBox(box);
  // No child ids are reserved yet, and n stays 0 until buildVertices sets the grid's resolution.
  childIdBase = -1;
  n = 0;
}

Vector &StaticDisplacedSubTriangle::getGeomNormalBundle(Vector &out, const RayBundle &rays) {
  GenericPrimitive *hit = rays.hitPrim[rays.current];
  if (!hit) return GeometryGenerator::getGeomNormalBundle(out, rays);
  return hit->getGeomNormalBundle(out, rays);
}

Vector &StaticDisplacedSubTriangle::getGeomNormal(Vector &out, const RayHit &ray) {
  if (!ray.hitPrim) return GeometryGenerator::getGeomNormal(out, ray);
  return ray.hitPrim->getGeomNormal(out, ray);
}

Vector &StaticDisplacedSubTriangle::getNormalBundle(Vector &out, const RayBundle &rays) {
  const int i = rays.current;
  const float w[3] = {rays.w0[i], rays.w1[i], rays.w2[i]};
  // Subtracting childIdBase gives the grid triangle's local index, so id 43 with base 40 is
  // triangle 3; its hit weights then become weights of the region.
  const Vector wuv = regionWeights(rays.hitID[i] - childIdBase, w);
  const int face = faceIndex();
  const int thread = rays.threadIndex;
  const Vector f = faceWeightsAt(wuv.x, wuv.y, wuv.z);
  const Vector nrm = displaced::unitNormal(displacement->getNormal(0, face, f.y, f.z));
  out = displaced::regionDifferenceNormal(nrm, P, corners, wuv, [&](const Vector &fw) {
    return displacement->getDisplacement(thread, face, fw.y, fw.z, nullptr).z;
  });
  return out;
}

Vector &StaticDisplacedSubTriangle::getSteppedNormal(Vector &out, const RayHit &ray, float step) {
  const float w[3] = {ray.w0, ray.w1, ray.w2};
  const Vector f = faceWeights(ray.hitID - childIdBase, w);
  const int face = faceIndex();
  const Vector nrm = displaced::unitNormal(displacement->getNormal(0, face, f.y, f.z));
  // Unlike getNormalBundle, this steps from the hit in face weights over the face's corners, so
  // the region's size does not enter.
  out = displaced::steppedNormal(nrm, faceTriangle()->P, f, step, [&](const Vector &fw) {
    return displacement->getDisplacement(ray.threadIndex, face, fw.y, fw.z, nullptr).z;
  });
  return out;
}

unsigned StaticDisplacedSubTriangle::expand(DynamicRaycaster *raycaster, int threadIndex) {
  // The vertices must exist before the base expand registers grid triangles, because those read
  // their corners from them.
  unsigned bytes = buildVertices(*displacement, threadIndex, faceIndex(), P, N, faceTriangle()->P, edgeSubdivs);
  return bytes + StaticGrid::expand(raycaster, threadIndex);
}

unsigned StaticDisplacedSubTriangle::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  // The reverse order of expand: the triangles are unregistered while their vertices still exist,
  // and only then is the vertex data freed.
  const unsigned bytes = StaticGrid::collapse(raycaster, threadIndex);
  return bytes + freeVertices();
}

} // namespace LUtils
