// MeshInstance and its triangle generators: faces into the core's triangle
// store at compile time, hit records out of the stored triangles at render time.
#include "plugins/geometry/GeomStaticMesh/mesh_instance.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "plugins/geometry/base/mesh_hit_fill.h"
#include "utils/threads/parallel_chunks.h"

namespace LUtils {

namespace {

void cornersOf(const Transform &tm, const Vector *verts, const int *face, float out[9]) {
  for (int j = 0; j < 3; j++) {
    const Vector p = tm * verts[face[j]];
    out[3 * j] = p.x;
    out[3 * j + 1] = p.y;
    out[3 * j + 2] = p.z;
  }
}

// The corners of a run of faces [first, first + count) through a placement.
class FaceCorners final : public TriangleCornerSource {
public:
  FaceCorners(const Transform &tm, const Vector *verts, const int *faces, int first)
      : tm_(tm), verts_(verts), faces_(faces + 3 * size_t(first)) {}
  void corners(size_t first, size_t count, float *out) const override {
    for (size_t i = 0; i < count; i++) cornersOf(tm_, verts_, faces_ + 3 * (first + i), out + 9 * i);
  }

private:
  const Transform &tm_;
  const Vector *verts_;
  const int *faces_;
};

// The faces of a mesh whose vertex indices name no vertices, in order, and
// numFaces after them; found in chunks on the compile's workers.
std::vector<int> facesWithoutVertices(MeshInfo &mesh, int numFaces, ThreadManager *threads, int threadCount) {
  constexpr size_t kChunk = 1 << 16;
  std::vector<std::vector<int>> found((size_t(numFaces) + kChunk - 1) / kChunk);
  parallelChunks(threads, threadCount, size_t(numFaces), kChunk, [&](size_t first, size_t last) {
    std::vector<int> &out = found[first / kChunk];
    for (size_t k = first; k < last; k++)
      if (!(mesh.getFaceValidity(int(k)) & meshface_vertices)) out.push_back(int(k));
  });
  std::vector<int> all;
  for (const std::vector<int> &f : found) all.insert(all.end(), f.begin(), f.end());
  all.push_back(numFaces);
  return all;
}

// The record's head on a generator's face.
template <class Gen> void fillHead(Gen &g, GenericPrimitive *prim, int hitID, IntersectionData &hit) {
  fillHitHead(hit, prim, hitID, &g.shadeData, &g.shadeInstance, g.ownerInstance->volume);
}

// Everything but the triangle floats and the smooth normal, alike for both
// generators.
template <class Gen> void fillRayPart(Gen &g, const RayValues &r, IntersectionData &hit) {
  fillHead(g, r.prim, r.hitID, hit);
  hit.faceIndex = r.hitID - g.firstPrimitive;
  fillHitRayPart(r, g.ownerInstance->mirrored, hit);
}

} // namespace

// --- MeshGeomGen ------------------------------------------------------------

int MeshGeomGen::takeTags(RayServerInterface *server) {
  const int numFaces = meshData ? meshData->getNumFaces() : 0;
  if (!server) return 0;
  generatorIndex = server->nextTag();
  firstPrimitive = server->reserveTags(numFaces);
  return numFaces;
}

int MeshGeomGen::fillHit(const RayHit &ray, IntersectionData &hit) { return fill(rayValuesOf(ray, hit), hit); }
int MeshGeomGen::fillHitBundle(const RayBundle &rays, IntersectionData &hit) { return fill(rayValuesOf(rays), hit); }

// --- StaticMeshGeomGen ------------------------------------------------------

StaticMeshGeomGen::StaticMeshGeomGen(MeshInstance *instance)
    : MeshGeomGen(instance), shadeData(0, instance), shadeInstance(0, instance) {}

void StaticMeshGeomGen::addTriangles(RayServerInterface *server) {
  meshData = ownerInstance->sampleMesh(0);
  const int numFaces = takeTags(server);
  if (numFaces < 1) return;
  const Vector *verts = meshData->getVertices();
  const int *faces = meshData->getFaces();
  const Transform &tm = ownerInstance->tm[0];
  ThreadManager *threads = ownerInstance->compileThreads();
  const int threadCount = ownerInstance->compileThreadCount();
  // A server that fills its store in place takes each run of valid faces
  // whole, its corners made on the compile's workers where they are kept; a
  // face whose vertex indices name no vertices keeps its index unused and
  // ends a run.
  if (server->addTrianglesFrom(this, firstPrimitive, 0, FaceCorners(tm, verts, faces, 0), threads, threadCount) >= 0) {
    int runStart = 0;
    for (int k : facesWithoutVertices(*meshData, numFaces, threads, threadCount)) {
      if (k > runStart)
        server->addTrianglesFrom(this, firstPrimitive + runStart, k - runStart, FaceCorners(tm, verts, faces, runStart),
                                 threads, threadCount);
      runStart = k + 1;
    }
    return;
  }
  // Otherwise runs of valid faces go to the server in bulk, a bounded block at
  // a time. The corners of a window of faces are computed on the
  // compile's workers, each face's as on one thread; the runs are then cut and
  // handed over on this thread, so the server sees the same calls on any
  // thread count.
  constexpr int kBlockFaces = 4096;
  constexpr int kWindowFaces = 16 * kBlockFaces;
  constexpr size_t kFaceGrain = 4096;
  // The corners of faces [base, windowEnd): the open run's first, then the
  // window's.
  std::vector<float> corners;
  corners.reserve(9 * size_t(std::min(numFaces, kWindowFaces + kBlockFaces)));
  int base = 0;
  int runStart = 0;
  auto flush = [&](int end) {
    if (end > runStart)
      server->addTriangles(this, firstPrimitive + runStart, end - runStart,
                           corners.data() + 9 * size_t(runStart - base));
  };
  for (int w0 = 0; w0 < numFaces; w0 += kWindowFaces) {
    const int w1 = std::min(numFaces, w0 + kWindowFaces);
    // A run never spans more than a block, so what is carried stays small.
    const size_t kept = 9 * size_t(w0 - runStart);
    if (kept) std::memmove(corners.data(), corners.data() + 9 * size_t(runStart - base), kept * sizeof(float));
    base = runStart;
    corners.resize(9 * size_t(w1 - base));
    float *out = corners.data() + kept;
    parallelChunks(threads, threadCount, size_t(w1 - w0), kFaceGrain, [&](size_t first, size_t last) {
      for (size_t i = first; i < last; i++) {
        const int k = w0 + int(i);
        if (meshData->getFaceValidity(k) & meshface_vertices) cornersOf(tm, verts, faces + 3 * size_t(k), out + 9 * i);
      }
    });
    for (int k = w0; k < w1; k++) {
      if (!(meshData->getFaceValidity(k) & meshface_vertices)) {
        flush(k);
        runStart = k + 1;
        continue;
      }
      if (k - runStart == kBlockFaces) {
        flush(k);
        runStart = k;
      }
    }
  }
  flush(numFaces);
}

inline Vector StaticMeshGeomGen::smoothNormal(int face, const Vector &bary) const {
  return ownerInstance->nm[0] * meshData->getSmoothNormal(face, bary);
}

int StaticMeshGeomGen::fill(const RayValues &r, IntersectionData &hit) {
  fillRayPart(*this, r, hit);
  copyStoredTriangle(r, hit);
  storedFacePoint(r, hit);
  hit.normal = smoothNormal(hit.faceIndex, Vector(r.w[0], r.w[1], r.w[2]));
  return 1;
}

int StaticMeshGeomGen::fillHit(const RayHit &ray, IntersectionData &hit) {
  if (!isCoreRecord(ray, hit) || !holdsBaseTriangle(hit)) return MeshGeomGen::fillHit(ray, hit);
  // What fill does with such a record: the head, the face, the core's
  // geometric normal placed, the smooth normal; the weights, distance,
  // point and base triangle stay the core's.
  fillHead(*this, ray.hitPrim, ray.hitID, hit);
  hit.faceIndex = ray.hitID - firstPrimitive;
  if (ownerInstance->mirrored) hit.gnormal = -hit.gnormal;
  hit.normal = smoothNormal(hit.faceIndex, Vector(ray.w0, ray.w1, ray.w2));
  return 1;
}

// --- MovingMeshGeomGen ------------------------------------------------------

MovingMeshGeomGen::MovingMeshGeomGen(MeshInstance *instance, int interval)
    : MeshGeomGen(instance), interval(interval), shadeData(interval, instance), shadeInstance(interval, instance) {}

void MovingMeshGeomGen::addTriangles(RayServerInterface *server) {
  meshData = ownerInstance->sampleMesh(interval);
  nextMeshData = ownerInstance->nextSampleMesh(interval);
  if (!nextMeshData) nextMeshData = meshData;
  const int numFaces = takeTags(server);
  if (numFaces < 1) return;
  const Vector *verts = meshData->getVertices();
  const Vector *nextVerts = nextMeshData->getVertices();
  const int *faces = meshData->getFaces();
  const double *times = ownerInstance->times;
  const int n = ownerInstance->numSamples;
  // The instance compiles samples spanning no time as one, so span > 0 here.
  const double span = times[n - 1] - times[0];
  const float start = float((times[interval] - times[0]) / span);
  const float end = float((times[interval + 1] - times[0]) / span);
  const Transform &tm0 = ownerInstance->tm[interval];
  const Transform &tm1 = ownerInstance->tm[interval + 1];
  for (int k = 0; k < numFaces; k++) {
    if (!(meshData->getFaceValidity(k) & meshface_vertices)) continue;
    float c0[9], c1[9];
    cornersOf(tm0, verts, faces + 3 * k, c0);
    cornersOf(tm1, nextVerts, faces + 3 * k, c1);
    server->addMovingTriangle(this, firstPrimitive + k, c0, c1, start, end);
  }
}

int MovingMeshGeomGen::fill(const RayValues &r, IntersectionData &hit) {
  fillRayPart(*this, r, hit);
  const float f = blendStoredTriangle(r, hit);
  storedFacePoint(r, hit);
  const Vector bary(r.w[0], r.w[1], r.w[2]);
  const Vector n0 = ownerInstance->nm[interval] * meshData->getSmoothNormal(hit.faceIndex, bary);
  const Vector n1 = ownerInstance->nm[interval + 1] * nextMeshData->getSmoothNormal(hit.faceIndex, bary);
  hit.normal = n0 * (1.0f - f) + n1 * f;
  return 1;
}

// --- MeshInstance -------------------------------------------------------------

MeshInstance::MeshInstance(PluginBase *source, MaterialInterface *material, BSDFInterface *bsdf, int renderID,
                           VolumetricInterface *volume, Table<LightInterface *> *lights, const Transform &baseTransform,
                           int objectID)
    : BaseMeshInstance(source, source, material, bsdf, renderID, volume, lights, baseTransform, objectID) {}

MeshInstance::~MeshInstance() { clearGeometry(nullptr); }

void MeshInstance::compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times,
                                   int count) {
  deleteGenerators();
  BaseMeshInstance::compileGeometry(renderer, transforms, times, count);
  if (!sampleMeshes || numSamples < 1) return;
  buildGenerators(this, numSamples, getRayServer(renderer));
}

int MeshInstance::clearGeometry(LumoRenderer *renderer) {
  deleteGenerators();
  return BaseMeshInstance::clearGeometry(renderer);
}

int MeshInstance::invertMapping(const Vector *uvw, int channel, IntersectionData &hit, float tolerance) {
  if (!staticGenerator) {
    clearHitHead(hit);
    return 0;
  }
  const int r = BaseMeshInstance::invertMapping(uvw, channel, hit, tolerance);
  if (!r) return 0;
  fillHead(*staticGenerator, nullptr, staticGenerator->firstPrimitive + hit.faceIndex, hit);
  return r;
}

} // namespace LUtils
