// The dome's surface: which rays meet it, the records of their hits, its
// shading and its registration with the core.
#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_hit.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "lumo/sequence_data.h"
#include "plugins/lights/LightDome/dome_light.h"

namespace LumoTextures {

// Puts the dome into the ray server as an unbounded primitive and turns rays that hit nothing else
// into hits on it. compileGeometry sets primitive.light before registering, because intersect
// dereferences it unchecked. intersect only marks the ray with the primitive and its id; fillHit
// or fillHitBundle then expands that into a full record whose shading pointers lead back to
// geomGen.
void DomeLight::compileGeometry(LumoRenderer *renderer) {
  if (!enabled) return;
  LUtils::RayServerInterface *rs = LUtils::getRayServer(renderer);
  if (!rs) return;
  geomGen.renderIndex = rs->nextTag();
  primitive.light = this;
  rs->addInfinitePrimitive(&primitive, &geomGen, geomGen.renderIndex);
}

int DomeLightPrimitive::intersect(LUtils::RayHit &ray) {
  const DomeLight &l = *light;
  if (!l.domeSpherical && dotf(ray.direction, l.axis) > 0.0f) return 0;
  // Any hit already recorded wins, so the dome shows only where no other primitive was found
  // before it.
  if (ray.skipID == id || ray.hitPrim) return 0;
  const LumoContext *rc = ray.context;
  // GI rays skip both visibility options, so a hidden dome still lights the scene through them. An
  // invisible dome also stays visible to reflection rays, unless light surfaces are hidden
  // altogether.
  if (rc && !(rc->rayFlags & LumoContext::flagGI)) {
    const LUtils::LumoSequenceData *sd = rc->sequenceData;
    if (sd && sd->params.options.light_hideLightSurfaces) return 0;
    if (l.invisible && !(rc->rayFlags & LumoContext::flagReflection)) return 0;
  }
  // Only unbounded rays reach the dome, and never a shadow ray.
  if (ray.maxDist < 1e16) return 0;
  if (rc && (rc->rayFlags & LumoContext::flagShadow)) return 0;
  ray.hitPrim = this;
  ray.w0 = ray.w1 = ray.w2 = 0.0f;
  ray.hitID = id;
  return 1;
}

namespace {

void fillDomeHit(DomeLightGeomGen &gen, LUtils::GenericPrimitive *prim, int hitID, const Vector &origin,
                 const Vector &dir, double dist, LUtils::IntersectionData &hit) {
  hit.primitive = prim;
  hit.shadeData = static_cast<LUtils::Shadeable *>(&gen);
  hit.shadeInstance = nullptr;
  hit.lumoShadeData = static_cast<LumoSDK::LumoShadeData *>(&gen);
  hit.volume = nullptr;
  hit.zero = 0;
  hit.primitiveIndex = hitID;
  hit.distance = dist;
  hit.point = origin + dir * float(dist);
  // Both normals face back along the ray, so the dome is met head-on from every direction.
  hit.normal = hit.gnormal = -dir;
  hit.faceIndex = 0;
  hit.weights[0] = hit.weights[1] = hit.weights[2] = 0.0f;
  for (float &v : hit.baseTriangle) v = 0.0f;
}

} // namespace

int DomeLightGeomGen::fillHit(const LUtils::RayHit &ray, LUtils::IntersectionData &hit) {
  fillDomeHit(*this, ray.hitPrim, ray.hitID, ray.origin, ray.direction, ray.hitDist, hit);
  return 1;
}

int DomeLightGeomGen::fillHitBundle(const LUtils::RayBundle &rays, LUtils::IntersectionData &hit) {
  const int i = rays.current;
  fillDomeHit(*this, rays.hitPrim[i], rays.hitID[i], rays.origin[i], rays.direction[i], rays.hitDist[i], hit);
  return 1;
}

} // namespace LumoTextures
