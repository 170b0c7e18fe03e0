// The steps every triangle generator of the mesh plug-ins takes to fill a hit
// record on one of the ray server's stored triangles, from a single ray or a
// bundle's current ray.
#pragma once

#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_hit.h"
#include "lumo/geometry/ray_server_triangle.h"
#include "plugins/sdk/base_shade_data.h"
#include "utils/math/vector.h"

namespace LumoSDK {
class LumoShadeInstance;
}

namespace LUtils {

class VolumetricInterface;

// What a hit fill reads of the ray. Taken on the render thread that fills the
// record; nothing here allocates.
struct RayValues {
  GenericPrimitive *prim;
  Vector geomNormal; // the hit primitive's own, not normalised
  Vector origin, dir;
  double dist;
  float time;
  float w[3];
  int hitID;
  uint64_t faceTag; // which of its owner's triangles a stored triangle's hit is
  // The record already holds the hit stored triangle's base triangle (the
  // core's, filled for that primitive): copyStoredTriangle keeps it.
  bool baseKept = false;
  // The record is the core's for this very hit: its weights and distance are
  // the ray's and its point lies on the face (the corners blended by the
  // weights), which fillHitRayPart keeps.
  bool coreRecord = false;
};

RayValues rayValuesOf(const RayHit &ray);
// Whether hit is the record the core filled for ray's hit (its primitive and
// geometric normal set), and whether that record holds a base triangle (one
// of no extent is none).
inline bool isCoreRecord(const RayHit &ray, const IntersectionData &hit) {
  return hit.primitive == ray.hitPrim && ray.hitPrim && !(hit.gnormal == Vector(0.0f, 0.0f, 0.0f));
}
inline bool holdsBaseTriangle(const IntersectionData &hit) {
  const float *e = hit.baseTriangle + 3;
  return e[0] != 0.0f || e[1] != 0.0f || e[2] != 0.0f || e[3] != 0.0f || e[4] != 0.0f || e[5] != 0.0f;
}
// The same for the record the core hands the generator's fillHit: the
// geometric normal and base triangle the core put there for the hit
// primitive, not asked of the primitive again. This and the steps below are
// in line in each generator's fill, which every hit of a mesh passes.
inline RayValues rayValuesOf(const RayHit &ray, const IntersectionData &hit) {
  if (!isCoreRecord(ray, hit)) return rayValuesOf(ray);
  return RayValues{ray.hitPrim, hit.gnormal, ray.origin, ray.direction, ray.hitDist, ray.time, {ray.w0, ray.w1, ray.w2},
                   ray.hitID,   ray.faceTag, holdsBaseTriangle(hit), true};
}
// The bundle's current ray.
RayValues rayValuesOf(const RayBundle &rays);

// The first seven fields of a record: primitive, the generator's shade data
// and shade instance, the volume and the primitive index.
inline void fillHitHead(IntersectionData &hit, GenericPrimitive *prim, int primitiveIndex,
                        LumoSDK::BaseShadeData *shadeData, LumoSDK::LumoShadeInstance *shadeInstance,
                        VolumetricInterface *volume) {
  hit.primitive = prim;
  hit.shadeData = static_cast<LumoSDK::Shadeable *>(shadeData);
  hit.shadeInstance = shadeInstance;
  hit.lumoShadeData = static_cast<LumoSDK::LumoShadeData *>(shadeData);
  hit.volume = volume;
  hit.zero = 0;
  hit.primitiveIndex = primitiveIndex;
}

// The weights, distance, point (single precision along the ray, or the
// core's point on the face where the record is the core's) and the
// primitive's geometric normal, negated for a mirrored placement.
inline void fillHitRayPart(const RayValues &r, int mirrored, IntersectionData &hit) {
  if (!r.coreRecord) {
    for (int k = 0; k < 3; k++) hit.weights[k] = r.w[k];
    hit.distance = r.dist;
    hit.point = r.origin + r.dir * float(r.dist);
  }
  hit.gnormal = mirrored ? -r.geomNormal : r.geomNormal;
}

// The base triangle from a stored static triangle (nothing for any other
// primitive, nor where the record holds it: r.baseKept).
inline void copyStoredTriangle(const RayValues &r, IntersectionData &hit) {
  if (r.baseKept || !r.prim || r.prim->getPrimitiveType() != primitiveStoredTriangle) return;
  static_cast<RayServerTriangle *>(r.prim)->baseTriangle(r.faceTag, hit.baseTriangle);
}
// A stored triangle's point on its face, from the record's base triangle and
// weights, as the core's record has it (nothing where the record is the
// core's, nor for any other primitive).
inline void storedFacePoint(const RayValues &r, IntersectionData &hit) {
  if (!r.coreRecord && r.prim && isStoredTriangle(r.prim->getPrimitiveType())) hit.point = hit.facePoint();
}
// The base triangle of a stored moving triangle blended at the ray's time;
// the blend factor (0 for any other primitive).
float blendStoredTriangle(const RayValues &r, IntersectionData &hit);

} // namespace LUtils
