// The whole-mesh smoothed primitives: their boxes, patches and hit records.
#include "plugins/geometry/GeomStaticSmoothedMesh/smoothed_mesh_primitive.h"

#include <algorithm>
#include <cmath>

#include "lumo/geometry/intersection_data.h"
#include "plugins/geometry/GeomStaticSmoothedMesh/smoothed_mesh_instance.h"
#include "plugins/geometry/base/mesh_hit_fill.h"
#include "plugins/geometry/base/ondemand/box_split.h"

namespace LUtils {

namespace {

// Counts above this are drawn at the engine's deepest level anyway.
constexpr float kMostSegments = float(1 << 30);

// The box of sample m's vertices placed by tm, widened on every side by the
// largest displacement: the limit surface lies within its control points'
// box, and its limit normals (not the mesh's) carry the displacement.
StaticBox smoothedBox(MeshInfo *m, const Transform &tm, float reach) {
  StaticBox b;
  b.makeEmpty();
  const Vector *verts = m->getVertices();
  const int *faces = m->getFaces();
  const int nv = m->getNumVertices(), nf = m->getNumFaces();
  for (int f = 0; verts && faces && f < nf; f++) {
    // Only corners of faces with valid vertices count, so a stray vertex that no such face uses
    // does not enlarge the box.
    if (!(m->getFaceValidity(f) & meshface_vertices)) continue;
    for (int c = 0; c < 3; c++) {
      const int v = faces[3 * f + c];
      if (v >= 0 && v < nv) b.extend(tm * verts[v]);
    }
  }
  // Returned without widening, so that the moving boxOf can still recognise it as empty.
  if (b.isEmpty()) return b;
  const Vector r(reach, reach, reach);
  b.min = b.min - r;
  b.max = b.max + r;
  return b;
}

// Takes the larger magnitude of the two z bounds, since displacement may go either way along the
// normal: bounds of -0.5 and 0.2 give a reach of 0.5.
float displacementReach(const SmoothedMeshInstance *in) {
  return std::max(std::fabs(in->params.minBound.z), std::fabs(in->params.maxBound.z));
}

// The unnamed parameters only match the moving overload, so that the constructor can call boxOf
// alike for both kinds.
void boxOf(StaticBox &box, SmoothedMeshInstance *in, MeshInfo *m, MeshInfo *, int, float, float) {
  box = smoothedBox(m, in->tm[0], displacementReach(in));
}

// The box moving linearly from the start sample's box at t0 to the end's at
// t1, in the base-and-velocity form of MovingBox.
void boxOf(MovingBox &box, SmoothedMeshInstance *in, MeshInfo *m, MeshInfo *next, int i, float t0, float t1) {
  const float reach = displacementReach(in);
  const StaticBox a = smoothedBox(m, in->tm[i], reach), b = smoothedBox(next, in->tm[i + 1], reach);
  box.makeEmpty();
  box.t0 = t0;
  box.t1 = t1;
  // With either end empty there is no motion to derive; the box stays empty but keeps its times.
  if (a.isEmpty() || b.isEmpty()) return;
  // A min of 2 at t0 = 0.5 and of 3 at t1 = 1 gives velocity 2 and base 2 - 2 * 0.5 = 1, so time 1
  // yields 1 + 2 = 3 again. The division relies on t1 > t0, which the constructor arranges.
  const Vector vmin = (b.min - a.min) / (t1 - t0), vmax = (b.max - a.max) / (t1 - t0);
  box.box0.min = a.min - vmin * t0;
  box.box0.max = a.max - vmax * t0;
  box.box1.min = vmin;
  box.box1.max = vmax;
}

template <class T> uint64_t vectorBytes(const std::vector<T> &v) { return uint64_t(v.capacity()) * sizeof(T); }

} // namespace

template <class Box, class Patch, int k>
SmoothedMeshPrimitive<Box, Patch, k>::SmoothedMeshPrimitive(SmoothedMeshInstance *in, int i)
    : instance(in), mesh(in->sampleMesh(i)), nextMesh(k ? in->nextSampleMesh(i) : nullptr), shadeData(i, in),
      shadeInstance(i, in), interval(i) {
  // Without a next sample the mesh is paired with itself, and only the transforms can move it.
  if (k && !nextMesh) nextMesh = mesh;
  if (k) {
    t0 = in->normalizedTime(i);
    t1 = in->normalizedTime(i + 1);
    // Samples at one time still need an interval to move over.
    if (!(t1 > t0)) {
      // Spreads the samples evenly instead: with 3 samples, interval 1 runs from 0.5 to 1.
      t0 = float(i) / float(in->numSamples - 1);
      t1 = float(i + 1) / float(in->numSamples - 1);
    }
  }
  box.makeEmpty();
  if (mesh) boxOf(box, in, mesh, nextMesh, i, t0, t1);
}

template <class Box, class Patch, int k> SmoothedMeshPrimitive<Box, Patch, k>::~SmoothedMeshPrimitive() {
  // The patches' own children must go first, because the primitive's collapse deletes the patch
  // array they hang from. That collapse also nulls patches, which makes the delete below harmless.
  if (patches && expandedBy) {
    for (int p = 0; p < patchCount; p++)
      if (!patches[p].children.empty()) patches[p].collapse(expandedBy, expandThread);
    collapse(expandedBy, expandThread);
  }
  delete[] patches;
  baseMesh.release();
}

template <class Box, class Patch, int k>
void SmoothedMeshPrimitive<Box, Patch, k>::splitBBox(int dim, float value, Box &left, Box &right) {
  gridbox::split(box, dim, value, left, right);
}

template <class Box, class Patch, int k>
unsigned SmoothedMeshPrimitive<Box, Patch, k>::expand(DynamicRaycaster *raycaster, int threadIndex) {
  // A repeated expand first unregisters and frees the old patches; overwriting the pointer would
  // leave the raycaster holding them.
  if (patches) collapse(raycaster, threadIndex);
  if (!mesh) return 0;
  if (k)
    buildSmoothedBaseMesh(baseMesh, endPositions, mesh, instance->tm[interval], nextMesh, instance->tm[interval + 1]);
  else buildSmoothedBaseMesh(baseMesh, endPositions, mesh, instance->tm[0], nullptr, Transform(1));
  uint64_t bytes = baseMesh.memorySize() + vectorBytes(baseMesh.faces) + vectorBytes(endPositions);

  // Segments per edge, then every edge raised to the largest count of the
  // faces beside it, so that both patches of an edge cut it alike.
  const int numEdges = baseMesh.numEdges, numFaces = baseMesh.numFaces;
  std::vector<int> n(size_t(std::max(numEdges, 0)), 1);
  for (int e = 0; e < numEdges; e++) {
    const SmoothedBaseEdge &edge = baseMesh.edges[size_t(e)];
    const float s = instance->getEdgeSubdivs(baseMesh.positions[size_t(edge.vertex[0])],
                                             baseMesh.positions[size_t(edge.vertex[1])]);
    // Fractions are cut off, so 5.7 becomes 5, and anything below 1 or not a number becomes 1. The
    // upper cap keeps the conversion to int within range.
    n[size_t(e)] = s >= 1.0f ? int(std::min(s, kMostSegments)) : 1;
  }
  // The face maxima are all taken before any edge is raised, so the result does not depend on face
  // order and a high count spreads no further than one face. If face A has counts 2, 3, 8 and
  // shares its 3 with face B of 4, 3, 1, A ends with 8, 8, 8 and B with 4, 8, 4.
  std::vector<int> faceMax(size_t(std::max(numFaces, 0)), 0);
  for (int f = 0; f < numFaces; f++) {
    const SmoothedBaseFace &face = baseMesh.faces[size_t(f)];
    if (!face.valid) continue;
    for (int e : face.edge) faceMax[size_t(f)] = std::max(faceMax[size_t(f)], n[size_t(e)]);
  }
  // Counts one triangle patch per valid face with three visible edges and one quad per hidden
  // edge, by the same tests as the loops that add them. A cube of 12 triangles with 6 hidden
  // diagonals needs 6 patches.
  int count = 0;
  for (int f = 0; f < numFaces; f++) {
    const SmoothedBaseFace &face = baseMesh.faces[size_t(f)];
    if (!face.valid) continue;
    bool allVisible = true;
    for (int e : face.edge) {
      n[size_t(e)] = std::max(n[size_t(e)], faceMax[size_t(f)]);
      allVisible = allVisible && baseMesh.edges[size_t(e)].visible;
    }
    count += allVisible;
  }
  for (int e = 0; e < numEdges; e++) count += !baseMesh.edges[size_t(e)].visible;

  // Reserved on the first expand only; firstId and reservedIds survive collapse, so later expands
  // number their patches from the same base.
  if (firstId == -1) {
    reservedIds = numFaces + numEdges;
    firstId = raycaster->takeIndices(reservedIds);
  }
  // The array is sized once because the raycaster is given the patches' addresses. It has at least
  // one element, so patches is non-null, which marks the expanded state, even when no patch is
  // needed.
  patches = new Patch[size_t(std::max(count, 1))];
  patchCount = 0;
  expandedBy = raycaster;
  expandThread = threadIndex;
  // The remainder wraps around the triangle: side 2 plus 2 is 4, which means edge 1.
  const auto edgeOf = [&](int f, int j) { return n[size_t(baseMesh.faces[size_t(f)].edge[j % 3])]; };
  for (int e = 0; e < numEdges; e++) {
    const SmoothedBaseEdge &edge = baseMesh.edges[size_t(e)];
    if (edge.visible) continue;
    const int f0 = edge.face[0], k0 = edge.side[0], f1 = edge.face[1], k1 = edge.side[1];
    // The quad's outer edges in order around it, from its corner opposite
    // the diagonal in the second face.
    const int counts[4] = {edgeOf(f1, k1 + 2), edgeOf(f0, k0 + 1), edgeOf(f0, k0 + 2), edgeOf(f1, k1 + 1)};
    bytes += addPatch(true, e, counts, threadIndex, raycaster);
  }
  // Triangles follow the quads; this fixed order is what lets a patch find its saved child ids by
  // its position in the array.
  for (int f = 0; f < numFaces; f++) {
    const SmoothedBaseFace &face = baseMesh.faces[size_t(f)];
    if (!face.valid) continue;
    bool allVisible = true;
    for (int e : face.edge) allVisible = allVisible && baseMesh.edges[size_t(e)].visible;
    if (!allVisible) continue;
    const int counts[3] = {edgeOf(f, 0), edgeOf(f, 1), edgeOf(f, 2)};
    bytes += addPatch(false, f, counts, threadIndex, raycaster);
  }
  bytes += uint64_t(patchCount) * sizeof(Patch);
  // The sum is kept in 64 bits and capped at the largest 32-bit value, so a huge mesh cannot wrap
  // round to a small size.
  expandBytes = unsigned(std::min<uint64_t>(bytes, 0xFFFFFFFFu));
  return expandBytes;
}

template <class Box, class Patch, int k>
unsigned SmoothedMeshPrimitive<Box, Patch, k>::addPatch(bool quad, int index, const int *counts, int threadIndex,
                                                        DynamicRaycaster *raycaster) {
  // Quads are numbered after all the faces: with 12 faces, hidden edge 3 has offset 15.
  const int offset = index + (quad ? baseMesh.numFaces : 0);
  // An index outside the reserved range gets no patch and adds no bytes, as its id could belong to
  // another primitive.
  if (offset >= reservedIds) return 0;
  Patch &p = patches[patchCount++];
  const float sign = instance->mirrored ? -1.0f : 1.0f;
  const unsigned bytes = p.init(quad, counts, &baseMesh, index, static_cast<StaticSmoothedDisplacementFunc *>(instance),
                                sign, threadIndex, this, firstId + offset, k ? endPositions.data() : nullptr, t0, t1);
  // The slot is the patch's place in creation order. A new slot starts at -1; otherwise the value
  // saved by the last collapse is restored before the patch is registered.
  const size_t slot = size_t(patchCount - 1);
  if (slot >= patchChildIds.size()) patchChildIds.resize(slot + 1, -1);
  p.firstChildId = patchChildIds[slot];
  raycaster->addPrimitive(threadIndex, &p, this, p.id);
  return bytes;
}

template <class Box, class Patch, int k>
unsigned SmoothedMeshPrimitive<Box, Patch, k>::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  // Each patch is unregistered and its child ids are saved while the array still exists.
  for (int p = 0; p < patchCount; p++) {
    raycaster->removePrimitive(threadIndex, &patches[p]);
    patchChildIds[size_t(p)] = patches[p].firstChildId;
  }
  delete[] patches;
  patches = nullptr;
  patchCount = 0;
  baseMesh.release();
  // Swapping with an empty vector gives the memory back, which clear() would keep as capacity.
  std::vector<Vector>().swap(endPositions);
  expandedBy = nullptr;
  const unsigned bytes = expandBytes;
  expandBytes = 0;
  return bytes;
}

template <class Box, class Patch, int k>
int SmoothedMeshPrimitive<Box, Patch, k>::fillHit(const RayHit &ray, IntersectionData &hit) {
  // The leaf's owner is the patch and the patch's owner is this primitive; only when both hold is
  // the cast below valid. Otherwise 0 is returned and hit is left untouched.
  if (!ray.hitPrim || !ray.hitPrim->owner || ray.hitPrim->owner->owner != this) return 0;
  const Patch &patch = *static_cast<const Patch *>(ray.hitPrim->owner);
  int face = 0;
  const Vector w = patch.getBaseCoords(ray, face);
  // These weights refer to the small leaf triangle and serve the normal, whereas w refers to the
  // base face.
  const float sw[3] = {ray.w0, ray.w1, ray.w2};
  const Vector normal = patch.hitNormal(ray.hitPrim, ray.hitID, sw, ray.threadIndex);
  return fill(rayValuesOf(ray), w, face, normal, hit);
}

template <class Box, class Patch, int k>
int SmoothedMeshPrimitive<Box, Patch, k>::fillHitBundle(const RayBundle &rays, IntersectionData &hit) {
  // All per-ray arrays of the bundle are read at the current ray's index; the rest follows
  // fillHit.
  const int i = rays.current;
  GenericPrimitive *prim = rays.hitPrim[i];
  if (!prim || !prim->owner || prim->owner->owner != this) return 0;
  const Patch &patch = *static_cast<const Patch *>(prim->owner);
  int face = 0;
  const Vector w = patch.getBaseCoordsBundle(rays, face);
  const float sw[3] = {rays.w0[i], rays.w1[i], rays.w2[i]};
  const Vector normal = patch.hitNormal(prim, rays.hitID[i], sw, rays.threadIndex);
  return fill(rayValuesOf(rays), w, face, normal, hit);
}

template <class Box, class Patch, int k>
int SmoothedMeshPrimitive<Box, Patch, k>::fill(const RayValues &r, const Vector &w, int face, const Vector &normal,
                                               IntersectionData &hit) {
  fillHitHead(hit, r.prim, r.hitID, &shadeData, &shadeInstance, instance->volume);
  // A mirrored placement draws the patches with mirrored winding, so the
  // leaves' normals and the limit normals point inward; turned back here.
  fillHitRayPart(r, instance->mirrored, hit);
  hit.normal = instance->mirrored ? -normal : normal;
  hit.faceIndex = face;
  hit.weights[0] = w.x;
  hit.weights[1] = w.y;
  hit.weights[2] = w.z;
  const SmoothedBaseFace &f = baseMesh.faces[size_t(face)];
  const Vector p0 = baseMesh.positions[size_t(f.vertex[0])];
  // Stored as a corner and two edge vectors: corners (1,0,0), (3,0,0) and (1,2,0) give rows
  // (1,0,0), (2,0,0) and (0,2,0).
  const Vector rows[3] = {p0, baseMesh.positions[size_t(f.vertex[1])] - p0,
                          baseMesh.positions[size_t(f.vertex[2])] - p0};
  for (int j = 0; j < 3; j++)
    for (int a = 0; a < 3; a++) hit.baseTriangle[3 * j + a] = rows[j][a];
  return 1;
}

// The member bodies are defined in this source file, so both kinds named in the header are
// instantiated here for other sources to link against.
template class SmoothedMeshPrimitive<StaticBox, StaticSmoothedTriangle, 0>;
template class SmoothedMeshPrimitive<MovingBox, MovingSmoothedTriangle, 1>;

} // namespace LUtils
