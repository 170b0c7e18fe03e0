// The steps every triangle generator of the mesh plug-ins takes to fill a hit
// record on one of the ray server's stored triangles, from a single ray or a
// bundle's current ray.
#pragma once

#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_hit.h"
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
};

RayValues rayValuesOf(const RayHit &ray);
// The same for the record the core hands the generator's fillHit: the
// geometric normal and base triangle the core put there for the hit
// primitive, not asked of the primitive again.
RayValues rayValuesOf(const RayHit &ray, const IntersectionData &hit);
// The bundle's current ray.
RayValues rayValuesOf(const RayBundle &rays);

// The first seven fields of a record: primitive, the generator's shade data
// and shade instance, the volume and the primitive index.
void fillHitHead(IntersectionData &hit, GenericPrimitive *prim, int primitiveIndex, LumoSDK::BaseShadeData *shadeData,
                 LumoSDK::LumoShadeInstance *shadeInstance, VolumetricInterface *volume);

// The weights, distance, point (single precision along the ray) and the
// primitive's geometric normal, negated for a mirrored placement.
void fillHitRayPart(const RayValues &r, int mirrored, IntersectionData &hit);

// The base triangle from a stored static triangle (nothing for any other
// primitive, nor where the record holds it: r.baseKept).
void copyStoredTriangle(const RayValues &r, IntersectionData &hit);
// The base triangle of a stored moving triangle blended at the ray's time;
// the blend factor (0 for any other primitive).
float blendStoredTriangle(const RayValues &r, IntersectionData &hit);

} // namespace LUtils
