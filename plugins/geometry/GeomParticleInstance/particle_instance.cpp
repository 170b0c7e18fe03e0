// ParticleInstance and its generators: particles into the core's triangle
// store at compile time, hit records of their triangles at render time.
#include "plugins/geometry/GeomParticleInstance/particle_instance.h"

#include <climits>
#include <cstdint>

#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "plugins/geometry/base/mesh_hit_fill.h"

namespace LUtils {

namespace {

// The template's face through the particle (vertices scaled by radius r, then
// moved to position p) and the sample's transform, as nine floats.
void particleCorners(const Transform &tm, const Vector &p, float r, const Vector *verts, const int *face,
                     float out[9]) {
  for (int j = 0; j < 3; j++) {
    const Vector &v = verts[face[j]];
    // Scaling comes before the move, so the radius does not affect the particle's position: a
    // vertex x of 2 with radius 0.5 at position 10 gives 11. The transform is applied last.
    const Vector q = tm * Vector(v.x * r + p.x, v.y * r + p.y, v.z * r + p.z);
    out[3 * j] = q.x;
    out[3 * j + 1] = q.y;
    out[3 * j + 2] = q.z;
  }
}

// A particle without a radius is the template at half its size.
float radiusOf(const FloatRefList &radii, int k) { return k < radii.size() ? radii[k] : 0.5f; }

} // namespace

// --- ParticleGeomGen -------------------------------------------------------

int ParticleGeomGen::takeTags(RayServerInterface *server, int particles) {
  if (!server || !meshData) return -1;
  generatorIndex = server->nextTag();
  const int64_t faces = meshData->getNumFaces();
  // Multiplied in 64 bits so that an excess is seen and not wrapped: 50000 particles of 50000
  // faces make 2.5 billion, above INT_MAX, and are refused.
  const int64_t count = int64_t(particles) * faces;
  if (particles < 1 || faces < 1 || count > INT_MAX) return -1;
  // One tag is reserved for each pair of particle and face, including faces that are later
  // skipped. The gaps keep the ids regular enough for fillParticleHit to divide them.
  firstPrimitive = server->reserveTags(int(count));
  return firstPrimitive;
}

// Single rays and bundles are both reduced to RayValues, so each generator needs just one fill.
int ParticleGeomGen::fillHit(const RayHit &ray, IntersectionData &hit) { return fill(rayValuesOf(ray), hit); }
int ParticleGeomGen::fillHitBundle(const RayBundle &rays, IntersectionData &hit) {
  return fill(rayValuesOf(rays), hit);
}

void ParticleGeomGen::fillParticleHit(const RayValues &r, IntersectionData &hit) {
  const int n = meshData ? meshData->getNumFaces() : 0;
  // Reverses the numbering used by addTriangles. With 200 faces and a first id of 1000, hit 1437
  // gives 437, hence particle 2 and face 37. Particle 2 is list entry 3, since entry 0 has no ids.
  const int rel = r.hitID - firstPrimitive;
  hit.particleIndex = n > 0 && rel >= 0 ? rel / n : 0;
  hit.faceIndex = n > 0 && rel >= 0 ? rel % n : 0;
  fillHitRayPart(r, ownerInstance->mirrored, hit);
}

// --- StaticParticleGeomGen -------------------------------------------------

StaticParticleGeomGen::StaticParticleGeomGen(ParticleInstance *instance)
    : ParticleGeomGen(instance), shadeData(0, instance), shadeInstance(0, instance, instance->particleSystem) {}

// Places the template at the first sample only. The ids follow the positions list without its
// entry 0; when that leaves no particle, takeTags refuses and nothing is added.
void StaticParticleGeomGen::addTriangles(RayServerInterface *server) {
  meshData = ownerInstance->sampleMesh(0);
  if (!meshData) return;
  const double time = ownerInstance->times[0];
  VectorRefList positions;
  FloatRefList radii;
  ownerInstance->particleSystem->getPositions(positions, time);
  ownerInstance->particleSystem->getRadii(radii, time);
  if (takeTags(server, positions.size() - 1) < 0) return;
  const int n = meshData->getNumFaces();
  const Vector *verts = meshData->getVertices();
  const int *faces = meshData->getFaces();
  const Transform &tm = ownerInstance->tm[0];
  for (int k = 1; k < positions.size(); k++) {
    const float r = radiusOf(radii, k);
    for (int f = 0; f < n; f++) {
      // A face whose vertex indices name no vertices keeps its index unused.
      if (!(meshData->getFaceValidity(f) & meshface_vertices)) continue;
      float c[9];
      particleCorners(tm, positions[k], r, verts, faces + 3 * f, c);
      // The id must keep this form, as fillParticleHit inverts it: entry 3, face 37 with 200 faces
      // and a first id of 1000 becomes 1000 + 2 * 200 + 37 = 1437.
      server->addTriangle(this, firstPrimitive + (k - 1) * n + f, c);
    }
  }
}

int StaticParticleGeomGen::fill(const RayValues &r, IntersectionData &hit) {
  fillHitHead(hit, r.prim, r.hitID, &shadeData, &shadeInstance, ownerInstance->volume);
  fillParticleHit(r, hit);
  copyStoredTriangle(r, hit);
  const Vector bary(r.w[0], r.w[1], r.w[2]);
  // Needs the faceIndex set by fillParticleHit above. The radius plays no part, because scaling
  // equally along all axes by a positive factor and moving leave the direction of a normal
  // unchanged.
  hit.normal = ownerInstance->nm[0] * meshData->getSmoothNormal(hit.faceIndex, bary);
  return 1;
}

// --- MovingParticleGeomGen -------------------------------------------------

MovingParticleGeomGen::MovingParticleGeomGen(ParticleInstance *instance, int interval)
    : ParticleGeomGen(instance), interval(interval), shadeData(interval, instance),
      shadeInstance(interval, instance, instance->particleSystem) {}

void MovingParticleGeomGen::addTriangles(RayServerInterface *server) {
  meshData = ownerInstance->sampleMesh(interval);
  nextMeshData = ownerInstance->nextSampleMesh(interval);
  // Without separate data for the later sample the template keeps its shape over the interval, and
  // only the particles and the transform move.
  if (!nextMeshData) nextMeshData = meshData;
  if (!meshData) return;
  const GeomParticleSystem *ps = ownerInstance->particleSystem;
  const double *times = ownerInstance->times;
  VectorRefList posA, posB;
  FloatRefList radA, radB;
  IntRefList idA, idB;
  ps->getPositions(posA, times[interval]);
  ps->getRadii(radA, times[interval]);
  ps->getIds(idA, times[interval]);
  ps->getPositions(posB, times[interval + 1]);
  ps->getRadii(radB, times[interval + 1]);
  ps->getIds(idB, times[interval + 1]);
  // Tags are counted from the ids of the earlier sample, not from its positions, because the loop
  // below walks the ids.
  if (takeTags(server, idA.size() - 1) < 0) return;
  const int n = meshData->getNumFaces();
  const Vector *verts = meshData->getVertices();
  const Vector *nextVerts = nextMeshData->getVertices();
  // The earlier sample's faces index the vertices of both samples, so the two meshes must agree in
  // vertex order.
  const int *faces = meshData->getFaces();
  // The instance compiles samples spanning no time as one, so span > 0 here.
  const int count = ownerInstance->numSamples;
  const double span = times[count - 1] - times[0];
  // Times are given as fractions of the whole sampled span. For samples at 10, 10.25 and 10.5,
  // interval 1 runs from 0.5 to 1.
  const float start = float((times[interval] - times[0]) / span);
  const float end = float((times[interval + 1] - times[0]) / span);
  const Transform &tm0 = ownerInstance->tm[interval];
  const Transform &tm1 = ownerInstance->tm[interval + 1];
  int m = 1;
  // Merges two ascending id lists. With ids 3, 5, 9 now and 3, 9 next, 3 pairs at once, 5 moves m
  // on to 9 and is skipped, and 9 then pairs with that same entry. As m never goes back, unsorted
  // ids would lose pairs.
  for (int j = 1; j < idA.size(); j++) {
    while (m < idB.size() && idB[m] < idA[j]) m++;
    // The later sample has no particle left to pair with.
    if (m >= idB.size()) break;
    // A particle without a partner at the next sample has no triangles here;
    // so has one whose id has no position in either sample.
    if (idB[m] != idA[j] || j >= posA.size() || m >= posB.size()) continue;
    // The same particle may stand at different places in the two lists, so each radius is read
    // with its own sample's index.
    const float ra = radiusOf(radA, j), rb = radiusOf(radB, m);
    for (int f = 0; f < n; f++) {
      if (!(meshData->getFaceValidity(f) & meshface_vertices)) continue;
      float c0[9], c1[9];
      particleCorners(tm0, posA[j], ra, verts, faces + 3 * f, c0);
      particleCorners(tm1, posB[m], rb, nextVerts, faces + 3 * f, c1);
      // Numbered by the entry in the earlier sample, so the particleIndex of a hit refers to that
      // sample's lists.
      server->addMovingTriangle(this, firstPrimitive + (j - 1) * n + f, c0, c1, start, end);
    }
  }
}

int MovingParticleGeomGen::fill(const RayValues &r, IntersectionData &hit) {
  fillHitHead(hit, r.prim, r.hitID, &shadeData, &shadeInstance, ownerInstance->volume);
  fillParticleHit(r, hit);
  // The returned fraction is the weight of the later sample. Using it for the normals keeps them
  // in step with the blended triangle: 0.25 takes three quarters of the earlier normal and one
  // quarter of the later.
  const float f = blendStoredTriangle(r, hit);
  const Vector bary(r.w[0], r.w[1], r.w[2]);
  const Vector n0 = ownerInstance->nm[interval] * meshData->getSmoothNormal(hit.faceIndex, bary);
  const Vector n1 = ownerInstance->nm[interval + 1] * nextMeshData->getSmoothNormal(hit.faceIndex, bary);
  hit.normal = n0 * (1.0f - f) + n1 * f;
  return 1;
}

// --- ParticleInstance --------------------------------------------------------

ParticleInstance::ParticleInstance(GeomParticleSystem *system, MaterialInterface *material, BSDFInterface *bsdf,
                                   int renderID, VolumetricInterface *volume, Table<LightInterface *> *lights,
                                   const Transform &baseTransform, int objectID)
    : BaseMeshInstance(static_cast<LumoSDK::LumoStaticGeomSource *>(system),
                       static_cast<LumoSDK::LumoStaticGeomSource *>(system), material, bsdf, renderID, volume, lights,
                       baseTransform, objectID),
      particleSystem(system) {}

// A virtual call in a destructor reaches this class's version, so the generators are deleted while
// the instance they point to still exists. The base destructor could no longer reach this
// override.
ParticleInstance::~ParticleInstance() { clearGeometry(nullptr); }

void ParticleInstance::compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times,
                                       int count) {
  // Generators of an earlier compile hold pointers to its mesh samples, so they go before the base
  // call sets up new ones.
  deleteGenerators();
  BaseMeshInstance::compileGeometry(renderer, transforms, times, count);
  // Both members are read only after the base compile. Returning here leaves the instance without
  // generators, so it has no triangles.
  if (!sampleMeshes || numSamples < 1) return;
  // Without the template's data at every sample there is nothing to place.
  for (int i = 0; i < numSamples; i++)
    if (!sampleMeshes[i]) return;
  buildGenerators(this, numSamples, getRayServer(renderer));
}

// Deletes the generators before the base clears its part, since they refer to the instance's
// samples. The destructor passes a null renderer through here.
int ParticleInstance::clearGeometry(LumoRenderer *renderer) {
  deleteGenerators();
  return BaseMeshInstance::clearGeometry(renderer);
}

} // namespace LUtils
