// The hit-record steps shared by the mesh plug-ins' triangle generators.
#include "plugins/geometry/base/mesh_hit_fill.h"

#include "lumo/geometry/ray_server_triangle.h"
#include "lumo/shading/shade_instance.h"

namespace LUtils {

// Brings a hit from a single ray or from a bundle's current slot into one common form, so that the
// fill steps need not know its source, and blends a moving triangle's corners at the ray's time.
// The geometric normal stays zero when there is no primitive to ask.
RayValues rayValuesOf(const RayHit &ray) {
  RayValues v{ray.hitPrim, Vector(0.0f, 0.0f, 0.0f), ray.origin, ray.direction, ray.hitDist,
              ray.time,    {ray.w0, ray.w1, ray.w2}, ray.hitID,  ray.faceTag};
  if (v.prim) v.prim->getGeomNormal(v.geomNormal, ray);
  return v;
}

RayValues rayValuesOf(const RayBundle &rays) {
  const int i = rays.current;
  RayValues v{rays.hitPrim[i],
              Vector(0.0f, 0.0f, 0.0f),
              rays.origin[i],
              rays.direction[i],
              rays.hitDist[i],
              rays.time[i],
              {rays.w0[i], rays.w1[i], rays.w2[i]},
              rays.hitID[i],
              rays.faceTag[i]};
  if (v.prim) v.prim->getGeomNormalBundle(v.geomNormal, rays);
  return v;
}

float blendStoredTriangle(const RayValues &r, IntersectionData &hit) {
  if (!r.prim || r.prim->getPrimitiveType() != primitiveStoredMovingTriangle) return 0.0f;
  const auto *t = static_cast<RayServerMovingTriangle *>(r.prim);
  // An interval of no length takes the start corners instead of dividing by zero. With t0 0.25, t1
  // 0.75 and time 0.5, f is 0.5, halfway between start and end.
  const float f = t->t1 > t->t0 ? (r.time - t->t0) / (t->t1 - t->t0) : 0.0f;
  for (int i = 0; i < 9; i++) hit.baseTriangle[i] = t->start[i] * (1.0f - f) + t->end[i] * f;
  return f;
}

} // namespace LUtils
