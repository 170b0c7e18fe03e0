// The hit-record steps shared by the mesh plug-ins' triangle generators.
#include "plugins/geometry/base/mesh_hit_fill.h"

#include "lumo/geometry/ray_server_triangle.h"
#include "lumo/shading/shade_instance.h"

namespace LUtils {

RayValues rayValuesOf(const RayHit &ray) {
  RayValues v{ray.hitPrim, Vector(0.0f, 0.0f, 0.0f), ray.origin, ray.direction, ray.hitDist,
              ray.time,    {ray.w0, ray.w1, ray.w2}, ray.hitID,  ray.faceTag};
  if (v.prim) v.prim->getGeomNormal(v.geomNormal, ray);
  return v;
}

RayValues rayValuesOf(const RayHit &ray, const IntersectionData &hit) {
  const Vector zero(0.0f, 0.0f, 0.0f);
  if (hit.primitive != ray.hitPrim || !ray.hitPrim || hit.gnormal == zero) return rayValuesOf(ray);
  // A base triangle of no extent is none: a record the core did not fill.
  const float *e = hit.baseTriangle + 3;
  const bool base = e[0] != 0.0f || e[1] != 0.0f || e[2] != 0.0f || e[3] != 0.0f || e[4] != 0.0f || e[5] != 0.0f;
  return RayValues{ray.hitPrim, hit.gnormal, ray.origin, ray.direction, ray.hitDist, ray.time, {ray.w0, ray.w1, ray.w2},
                   ray.hitID,   ray.faceTag, base};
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

void fillHitHead(IntersectionData &hit, GenericPrimitive *prim, int primitiveIndex, LumoSDK::BaseShadeData *shadeData,
                 LumoSDK::LumoShadeInstance *shadeInstance, VolumetricInterface *volume) {
  hit.primitive = prim;
  hit.shadeData = static_cast<LumoSDK::Shadeable *>(shadeData);
  hit.shadeInstance = shadeInstance;
  hit.lumoShadeData = static_cast<LumoSDK::LumoShadeData *>(shadeData);
  hit.volume = volume;
  hit.zero = 0;
  hit.primitiveIndex = primitiveIndex;
}

void fillHitRayPart(const RayValues &r, int mirrored, IntersectionData &hit) {
  for (int k = 0; k < 3; k++) hit.weights[k] = r.w[k];
  hit.distance = r.dist;
  hit.point = r.origin + r.dir * float(r.dist);
  hit.gnormal = mirrored ? -r.geomNormal : r.geomNormal;
}

void copyStoredTriangle(const RayValues &r, IntersectionData &hit) {
  if (r.baseKept || !r.prim || r.prim->getPrimitiveType() != primitiveStoredTriangle) return;
  static_cast<RayServerTriangle *>(r.prim)->baseTriangle(r.faceTag, hit.baseTriangle);
}

float blendStoredTriangle(const RayValues &r, IntersectionData &hit) {
  if (!r.prim || r.prim->getPrimitiveType() != primitiveStoredMovingTriangle) return 0.0f;
  const auto *t = static_cast<RayServerMovingTriangle *>(r.prim);
  const float f = t->t1 > t->t0 ? (r.time - t->t0) / (t->t1 - t->t0) : 0.0f;
  for (int i = 0; i < 9; i++) hit.baseTriangle[i] = t->start[i] * (1.0f - f) + t->end[i] * f;
  return f;
}

} // namespace LUtils
