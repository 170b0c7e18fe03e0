// The services of the renderer's geometry stage that geometry plug-ins reach:
// the hits that reach the shaders (the core's ray server's, with the record
// its owners fill in; the renderer's findIntersection hook too), the ray
// server and the threads' shading contexts.
#include <algorithm>
#include <cmath>
#include <exception>

#include "core/src/raytrace/core_ray_server.h"
#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_server_triangle.h"
#include "lumo/geometry/render_services.h"
#include "lumo/plugin_renderer.h"

namespace LUtils {

namespace {

// The record as the core knows it from the ray and the hit primitive; the
// primitive's owners then fill in what they know better.
void fillCoreHit(const RayHit &ray, IntersectionData &rec) {
  GenericPrimitive *prim = ray.hitPrim;
  rec.primitive = prim;
  rec.distance = ray.hitDist;
  rec.weights[0] = ray.w0;
  rec.weights[1] = ray.w1;
  rec.weights[2] = ray.w2;
  rec.faceIndex = ray.faceIndex >= 0 ? ray.faceIndex : 0;
  rec.hitTag = makeFaceTag(ray.hitID, rec.faceIndex);
  rec.primitiveIndex = ray.hitID;
  const int type = prim->getPrimitiveType();
  if (type == primitiveStoredTriangle) {
    // A stored triangle's normals are its base triangle's: one read of its
    // corners serves all three.
    static_cast<RayServerTriangle *>(prim)->baseTriangle(ray.faceTag, rec.baseTriangle, rec.gnormal);
    rec.normal = rec.gnormal;
  } else {
    prim->getGeomNormal(rec.gnormal, ray);
    prim->getNormal(rec.normal, ray);
    if (type == primitiveStoredMovingTriangle)
      static_cast<RayServerMovingTriangle *>(prim)->trianglesAt(ray.time, rec.baseTriangle);
  }
  // A stored triangle's point lies on the face itself rather than where
  // float steps along the ray land.
  rec.point = isStoredTriangle(type) ? rec.facePoint() : ray.origin + ray.direction * float(ray.hitDist);
}

} // namespace

// How far, relative to the size of its origin's coordinates, a ray leaving a
// surface starts from it: some thirty float steps.
constexpr double kSpawnOffset = 2e-6;

namespace {

// The record of the hit the ray server wrote into `ray`, filled where the
// context keeps it, which then takes the ray along with it. 0, the context
// left with no hit, when a fill fails.
__attribute__((noinline)) int takeHit(LumoContext &context, LumoPluginRenderer &r, const RayHit &ray) {
  // The context takes the record as it is.
  IntersectionData &rec = context.hit;
  // A context whose last answer was no hit holds the empty record already
  // (finishHit of no hit resets it): most of a path's hits follow a miss of
  // the context they land in.
  if (context.hitType != 0) rec = noIntersection;
  try {
    fillCoreHit(ray, rec);
    ray.hitPrim->fillHit(ray, rec);
  } catch (const char *text) {
    context.finishHit(0);
    r.fail("fillHit", text);
    return 0;
  } catch (const std::exception &e) {
    context.finishHit(0);
    r.fail("fillHit", e.what());
    return 0;
  } catch (...) {
    context.finishHit(0);
    r.fail("fillHit", nullptr);
    return 0;
  }
  context.rayOrigin = ray.origin;
  context.rawDirection = ray.direction;
  const float len = ray.direction.length();
  context.unitDirection = len > 0.0f ? ray.direction / len : ray.direction;
  context.nearT = ray.minDist;
  context.farT = ray.maxDist;
  context.rayTime = ray.time;
  context.finishHit(1, &rec, 0);
  return 1;
}

// findIntersection's walk on the core's ray server, in line in both of its
// callers: every ray of a render passes here, most of them (shadow rays) to
// meet nothing.
inline __attribute__((always_inline)) int traceCore(LumoContext &context, LumoPluginRenderer &r, RayHit &ray,
                                                    uint64_t skipTag) {
  ray.skipTag = skipTag;
  ray.skipTargetID = context.skipTargetID;
  ray.context = &context;
  ray.skipID = skipTag == ~uint64_t(0) ? -1 : int(uint32_t(skipTag >> 32));
  // A ray that leaves a surface starts a little way off it. Its origin is only
  // as exact as float steps around the hit point, so a neighbouring face
  // through that point (across a shared edge or a quad's diagonal) would be
  // hit again at the distance of a rounding error, shadowing the surface by
  // its own mesh.
  if (skipTag != ~uint64_t(0)) {
    const double scale = std::max({1.0f, std::fabs(ray.origin.x), std::fabs(ray.origin.y), std::fabs(ray.origin.z)});
    const double len = ray.direction.length();
    if (len > 0.0) ray.minDist = std::max(ray.minDist, kSpawnOffset * scale / len);
  }
  // A camera ray the image loop traced ahead by packets gives its answer
  // where it is this ray.
  if (!r.getCoreRayServer()->traceRay(ray, r.armedCameraRay(context)) || !ray.hitPrim) return 0;
  return takeHit(context, r, ray);
}

} // namespace

int findIntersection(LumoContext &context, RayHit &ray, uint64_t skipTag) {
  LumoPluginRenderer *r = context.renderer;
  return r && r->tracesCoreRayServer() ? traceCore(context, *r, ray, skipTag) : 0;
}

int LumoPluginRenderer::findIntersection(LumoContext &rc) {
  // Through the context's renderer, as findIntersection traces. The ray is
  // made after the server's test, so that its skip fields, which traceCore
  // sets, are stored once.
  LumoPluginRenderer *r = rc.renderer;
  if (r && r->tracesCoreRayServer()) {
    RayHit ray;
    ray.init(rc.rayOrigin, rc.rawDirection, rc.nearT, rc.farT, float(rc.rayTime), rc.getRenderThreadIndex());
    if (traceCore(rc, *r, ray, rc.skipTag)) return 1;
  }
  return rc.finishHit(0);
}

RayServerInterface *getRayServer(LumoRenderer *renderer) {
  auto *r = dynamic_cast<LumoPluginRenderer *>(renderer);
  return r ? r->getRayServer() : nullptr;
}

LumoThreadContextSource *getThreadContextSource(LumoRenderer *renderer, int thread) {
  auto *r = dynamic_cast<LumoPluginRenderer *>(renderer);
  return r ? r->getThreadContextSource(thread) : nullptr;
}

} // namespace LUtils
