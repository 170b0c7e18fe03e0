// InfinitePlaneInstance: placing and registering the plane, its hit records
// and its shading answers.
#include "plugins/geometry/GeomInfinitePlane/infinite_plane_instance.h"

#include <cmath>

#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/render_services.h"
#include "plugins/sdk/base_instance.h"

namespace LUtils {

namespace {

// Whether m keeps angles: orthogonal columns of one length (a rotation or
// mirror with a uniform scale), within float rounding.
bool keepsAngles(const Matrix &m) {
  const float l0 = dotf(m.f[0], m.f[0]), l1 = dotf(m.f[1], m.f[1]), l2 = dotf(m.f[2], m.f[2]);
  const float tol = 1e-6f * (l0 + l1 + l2);
  return std::fabs(l0 - l1) <= tol && std::fabs(l0 - l2) <= tol && std::fabs(dotf(m.f[0], m.f[1])) <= tol &&
         std::fabs(dotf(m.f[0], m.f[2])) <= tol && std::fabs(dotf(m.f[1], m.f[2])) <= tol;
}

// The world normal of a plane whose object normal is n: perpendicular to the
// placed plane (the inverse transpose's direction, which the matrix itself
// only gives when it keeps angles) and as long as m n, so that a uniform
// scale still scales the reported normal.
Vector placeNormal(const Matrix &m, const Vector &n) {
  const Vector carried = m * n;
  if (keepsAngles(m)) return carried;
  const Matrix cof = LumoSDK::cofactorMatrix(m);
  const float det = dotf(crossf(m.f[0], m.f[1]), m.f[2]);
  Vector dir = cof * n;
  if (det < 0.0f) dir = -dir;
  const float len = dir.length();
  if (!(len > 0.0f)) return carried;
  return dir * (carried.length() / len);
}

} // namespace

InfinitePlaneInstance::InfinitePlaneInstance(const ObjectPlane *objectPlane, MaterialInterface *material,
                                             BSDFInterface *bsdf, int renderID, VolumetricInterface *volume,
                                             Table<LightInterface *> *lights, const Transform &baseTransform,
                                             int objectID)
    : NodeShadeable(material, bsdf), volume(volume), lights(lights), baseTransform(baseTransform), renderID(renderID),
      objectID(objectID), objectPlane(objectPlane) {}

PluginInterface *InfinitePlaneInstance::newInterface(uint64_t id) {
  if (id == EXT_MAPPED_SURFACE) return static_cast<LumoSDK::MappedSurface *>(this);
  if (id == EXT_BSDF) return static_cast<BSDFInterface *>(this);
  if (id == EXT_DEFAULT_LUMO_SHADE_DATA) return static_cast<LumoSDK::DefaultLumoShadeData *>(this);
  if (id == EXT_OBJECT_SHADE_INSTANCE) return static_cast<LumoSDK::ObjectShadeInstance *>(this);
  if (id == EXT_DEFAULT_LUMO_SHADE_INSTANCE) return static_cast<LumoSDK::DefaultLumoShadeInstance *>(this);
  if (id == EXT_LIGHT_LIST) return static_cast<LumoSDK::LightListInterface *>(this);
  return nullptr;
}

void InfinitePlaneInstance::compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *,
                                            int count) {
  if (!transforms || count < 1) return;
  compileForTransform(renderer, transforms[0]);
}

void InfinitePlaneInstance::compileForTransform(LumoRenderer *renderer, const Transform &tm) {
  objectToWorld = tm;
  worldToObject = tm.inverse();
  const ObjectPlane s = objectPlane ? *objectPlane : ObjectPlane{Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)};
  plane.origin = tm * s.origin;
  plane.normal = placeNormal(tm.m, s.normal);
  // Without a ray server the plane is never hit.
  if (RayServerInterface *rs = getRayServer(renderer))
    rs->addInfinitePrimitive(&plane, static_cast<GeometryGenerator *>(this), rs->nextTag());
}

void InfinitePlaneInstance::updateInstance(MaterialInterface *mtl, BSDFInterface *b, int rid, VolumetricInterface *vol,
                                           Table<LightInterface *> *lts, int oid) {
  material = mtl;
  bsdf = b;
  renderID = rid;
  volume = vol;
  lights = lts;
  objectID = oid;
}

Transform &InfinitePlaneInstance::getMapping(Transform &out, const LumoContext &, int) { return out = objectToWorld; }

int InfinitePlaneInstance::fill(GenericPrimitive *prim, int hitID, const Vector &origin, const Vector &dir, double dist,
                                IntersectionData &hit) {
  hit.primitive = prim;
  hit.shadeData = static_cast<Shadeable *>(this);
  hit.shadeInstance = static_cast<LumoSDK::LumoShadeInstance *>(this);
  hit.lumoShadeData = static_cast<LumoSDK::LumoShadeData *>(this);
  hit.volume = volume;
  hit.zero = 0;
  hit.primitiveIndex = hitID;
  hit.distance = dist;
  hit.point = origin + dir * float(dist);
  hit.normal = plane.normal;
  hit.gnormal = plane.normal;
  hit.faceIndex = 0;
  // The mapping coordinates are the object-space x and y of the hit; the base
  // triangle spans the object's x and y axes from its origin.
  const Vector local = worldToObject * hit.point;
  hit.weights[0] = 1.0f - local.x - local.y;
  hit.weights[1] = local.x;
  hit.weights[2] = local.y;
  const Vector *axes[3] = {&objectToWorld.offs, &objectToWorld.m.f[0], &objectToWorld.m.f[1]};
  for (int k = 0; k < 3; k++)
    for (int a = 0; a < 3; a++) hit.baseTriangle[3 * k + a] = (*axes[k])[a];
  return 1;
}

int InfinitePlaneInstance::fillHit(const RayHit &ray, IntersectionData &hit) {
  return fill(ray.hitPrim, ray.hitID, ray.origin, ray.direction, ray.hitDist, hit);
}

int InfinitePlaneInstance::fillHitBundle(const RayBundle &rays, IntersectionData &hit) {
  const int i = rays.current;
  return fill(rays.hitPrim[i], rays.hitID[i], rays.origin[i], rays.direction[i], rays.hitDist[i], hit);
}

} // namespace LUtils
