// Compile and hit records of the voxelized mesh render instance.
#include "plugins/geometry/base/meshproxy/mesh_file_instance.h"

#include <cmath>

#include "lumo/geometry/render_services.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/geometry/base/meshvoxel/mesh_primitive_math.h"

namespace LUtils {

namespace {

// Stores corner 0 followed by the edges to corners 1 and 2, three floats each.
// MeshFileShadeData::getMapping reads the edges back through edgeOf, so both must agree on this
// layout.
void setBaseTriangle(IntersectionData &hit, const Vector p[3]) {
  const Vector e1 = p[1] - p[0], e2 = p[2] - p[0];
  const Vector parts[3] = {p[0], e1, e2};
  for (int k = 0; k < 3; k++)
    for (int a = 0; a < 3; a++) hit.baseTriangle[3 * k + a] = parts[k][a];
}

} // namespace

// The shade objects keep only the address of source, so filling its fields in the body is early
// enough. source in turn points at this object's own staticPrim and movingPrim, which ties those
// pointers to the instance's address.
MeshFileInstance::MeshFileInstance(MeshInterface *mesh, PluginBase *geomSource, MaterialInterface *material,
                                   BSDFInterface *bsdf, int renderID, VolumetricInterface *volume,
                                   Table<LightInterface *> *lights, const Transform &reference,
                                   float velocityMultiplier, int objectID)
    : BaseInstance(geomSource, material, bsdf, renderID, volume, lights, reference, objectID), shadeData(this, &source),
      staticShade(this, &source), movingShade(this, &source) {
  source.mesh = mesh;
  source.velocityMultiplier = velocityMultiplier;
  source.staticPrim = &staticPrim;
  source.movingPrim = &movingPrim;
}

void MeshFileInstance::compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times,
                                       int count) {
  LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  const bool blur = sd && sd->params.moblur.on;
  const int frames = source.mesh ? source.mesh->getNumFrames() : 0;
  // With blur on, one transform and a mesh of 5 frames count as moving; one transform and a single
  // frame stay static.
  const bool moving = blur && count >= 1 && (count >= 2 || frames >= 2);
  if (moving && count == 1) {
    // One placement over the whole shutter: the motion is the mesh's own.
    const Transform twice[2] = {transforms[0], transforms[0]};
    // A duration of zero or less would give both samples the same time, so a span of 1 stands in.
    // Starting at 10 with duration 0.5, the samples lie at 10 and 10.5.
    const double span = sd->params.moblur.duration > 0.0f ? double(sd->params.moblur.duration) : 1.0;
    const double at[2] = {times[0], times[0] + span};
    BaseInstance::compileGeometry(renderer, twice, at, 2);
  } else {
    BaseInstance::compileGeometry(renderer, transforms, times, count);
  }
  reverseNormals = 0;
  owner = nullptr;
  // Set before the early return below, because MeshHitSource::locate chooses between the two
  // primitives by this flag.
  source.moving = moving;
  // Without a sample there is no tm[0] to place the mesh with, so nothing is registered.
  if (numSamples < 1) return;
  RayServerInterface *rs = getRayServer(renderer);
  ThreadManager *threads = sd ? sd->threadManager : nullptr;
  if (!moving) {
    staticPrim.init(source.mesh, tm[0], threads, this);
    if (rs) rs->addPrimitive(&staticPrim, this, rs->nextTag());
    return;
  }
  // sd needs no null test here: moving implies blur, which implies sd.
  float m = sd->params.moblur.duration * source.velocityMultiplier;
  // A NaN from the scene would reach the motion-blur trees as the ray time.
  if (std::isnan(m)) m = 0.0f;
  // The product is limited to [-1, 1]: duration 0.5 with a velocity multiplier of 3 gives 1.5,
  // which becomes 1. getVelocity scales by source.velocityMultiplier, not by this value.
  multiplier = m < -1.0f ? -1.0f : (m > 1.0f ? 1.0f : m);
  movingPrim.init(source.mesh, numSamples, tm, threads, this, multiplier);
  if (rs) rs->addMovingPrimitive(&movingPrim, this, rs->nextTag());
}

void MeshFileInstance::fillCommon(const RayHit &ray, int voxelPrimId, int voxelIndex, LumoSDK::LumoShadeInstance *shade,
                                  IntersectionData &hit) {
  hit.primitive = ray.hitPrim;
  hit.shadeData = static_cast<LumoSDK::Shadeable *>(&shadeData);
  hit.lumoShadeData = static_cast<LumoSDK::LumoShadeData *>(&shadeData);
  hit.shadeInstance = shade;
  hit.volume = volume;
  hit.zero = 0;
  // Must be the voxel primitive's own id, since locate turns it back into voxel and interval when
  // the hit is shaded.
  hit.primitiveIndex = voxelPrimId;
  hit.particleIndex = voxelIndex;
  hit.faceIndex = ray.faceIndex;
  hit.hitTag = ray.faceTag;
  hit.distance = ray.hitDist;
  hit.weights[0] = ray.w0;
  hit.weights[1] = ray.w1;
  hit.weights[2] = ray.w2;
  hit.point = ray.origin + ray.direction * float(ray.hitDist);
}

int MeshFileInstance::fillStaticHit(const RayHit &ray, StaticMeshVoxelPrimitive &voxel, IntersectionData &hit) {
  fillCommon(ray, voxel.id, voxel.voxelIndex, &staticShade, hit);
  voxel.getGeomNormal(hit.gnormal, ray);
  // Only the geometric normal follows reverseNormals; the shading normal is taken as the voxel
  // primitive gives it.
  if (reverseNormals) hit.gnormal = -hit.gnormal;
  voxel.getNormal(hit.normal, ray);
  Vector p[3];
  // When the face's vertices cannot be read, baseTriangle keeps its previous content and the hit
  // is still reported.
  if (voxel.voxel && meshFaceVertices(*voxel.voxel, ray.faceIndex, p)) {
    // The corners are placed in world space because getMapping uses the stored edges as world
    // vectors.
    for (Vector &q : p) q = staticPrim.tm * q;
    setBaseTriangle(hit, p);
  }
  return 1;
}

int MeshFileInstance::fillMovingHit(const RayHit &ray, MovingMeshVoxelPrimitive &voxel, IntersectionData &hit) {
  fillCommon(ray, voxel.id, voxel.voxelIndex, &movingShade, hit);
  voxel.getGeomNormal(hit.gnormal, ray);
  if (reverseNormals) hit.gnormal = -hit.gnormal;
  voxel.getNormal(hit.normal, ray);
  Vector p[3];
  if (voxel.voxel && meshFaceVertices(*voxel.voxel, ray.faceIndex, p)) {
    const int j = voxel.interval;
    const float a = voxel.fractionAt(ray.time);
    // Blends the placed points, not the matrices, between the two ends of the voxel primitive's
    // interval. With j = 2 and a = 0.25, a corner is 0.75 of its place under tm[2] plus 0.25 of
    // that under tm[3].
    for (Vector &q : p) q = (movingPrim.tm[j] * q) * (1.0f - a) + (movingPrim.tm[j + 1] * q) * a;
    setBaseTriangle(hit, p);
  }
  return 1;
}

// Hits reach the instance through its voxel primitives; anything else that
// names it as owner has no record to give.
int MeshFileInstance::fillHit(const RayHit &, IntersectionData &) { return 0; }

} // namespace LUtils
