// The whole-mesh displaced primitives: their boxes, face triangles and hit
// records.
#include "plugins/geometry/GeomStaticDisplacedMesh/displaced_mesh_primitive.h"

#include <vector>

#include "lumo/geometry/intersection_data.h"
#include "plugins/geometry/GeomStaticDisplacedMesh/displaced_mesh_instance.h"
#include "plugins/geometry/base/mesh_edges.h"
#include "plugins/geometry/base/mesh_hit_fill.h"
#include "plugins/geometry/base/ondemand/displacement_grid_impl.h"

namespace LUtils {

namespace {

// Faces whose normal is no longer than this have no area to displace.
constexpr float kDegenerateFaceNormal = 1e-12f;
// Corner normals shorter than this are used as they are.
constexpr float kShortCornerNormal = 1e-6f;

// Dividing by a near-zero length would blow the components up, so a normal shorter than 1e-6
// passes through unscaled and a zero normal stays zero.
Vector unitCornerNormal(const Vector &n) {
  const float l = n.length();
  return l >= kShortCornerNormal ? n / l : n;
}

// Face f's world corners and corner normals in mesh m placed by tm and nm.
void faceCorners(MeshInfo *m, int f, int keepContinuity, const Transform &tm, const Matrix &nm, Vector p[3],
                 Vector n[3]) {
  // The face list holds three vertex indices per face, so corner 2 of face 4 is read from entry
  // 14.
  const Vector *verts = m->getVertices();
  const int *faces = m->getFaces();
  for (int j = 0; j < 3; j++) {
    p[j] = tm * verts[faces[3 * f + j]];
    n[j] = unitCornerNormal(nm * m->getCornerNormal(f, j, keepContinuity));
  }
}

// The box type selects between the two overloads, which lets the constructor make one call for
// both kinds. The static one needs neither a next mesh nor an interval and reads sample 0.
void boxOf(StaticBox &box, DisplacedMeshInstance *in, MeshInfo *m, MeshInfo *, int) {
  m->getDisplacedBBox(box, in->params.minBound, in->params.maxBound, in->tm[0], in->nm[0], in->params.keepContinuity);
}

// Bounds the displaced surface over the whole interval, from the meshes and matrices at both of
// its ends.
void boxOf(MovingBox &box, DisplacedMeshInstance *in, MeshInfo *m, MeshInfo *next, int i) {
  m->getMovingDisplacedBBox(box, in->params.minBound, in->params.maxBound, in->params.keepContinuity,
                            in->normalizedTime(i), in->normalizedTime(i + 1), in->tm[i], in->tm[i + 1], in->nm[i],
                            in->nm[i + 1], next);
}

// The face triangle a hit on one of its grid triangles belongs to, with the
// hit's face weights and the triangle's base corners.
struct FaceHit {
  GeometryGenerator *faceTriangle;
  Vector weights;
  const Vector *base;
};

// The unnamed pointer only selects the overload and may be null. A static face is cut into
// sub-triangles, so the hit's owner is a sub-triangle: its own id base turns the hit id into a
// local index, and it converts the weights to those of the whole face.
FaceHit faceHitOf(const RayValues &r, StaticDisplacedTriangle *) {
  auto *sub = static_cast<StaticDisplacedSubTriangle *>(r.prim->owner);
  StaticDisplacedTriangle *face = sub->faceTriangle();
  return {face, sub->faceWeights(r.hitID - sub->childIdBase, r.w), face->P};
}

// Here the owner is the face triangle itself, so there is no sub-triangle level to climb.
FaceHit faceHitOf(const RayValues &r, MovingDisplacedTriangle *) {
  auto *tri = static_cast<MovingDisplacedTriangle *>(r.prim->owner);
  return {tri, tri->faceWeights(r.hitID - tri->childIdBase, r.w), tri->Pbase};
}

// What the core may have left expanded below a face triangle.
void collapseBelow(StaticDisplacedTriangle &t, DynamicRaycaster *raycaster, int thread) {
  t.collapseTree(raycaster, thread);
}

void collapseBelow(MovingDisplacedTriangle &t, DynamicRaycaster *raycaster, int thread) {
  t.collapse(raycaster, thread);
}

} // namespace

template <class Box, class Tri, int k>
DisplacedMeshPrimitive<Box, Tri, k>::DisplacedMeshPrimitive(DisplacedMeshInstance *in, int i)
    : instance(in), mesh(in->sampleMesh(i)), nextMesh(k ? in->nextSampleMesh(i) : nullptr), shadeData(i, in),
      shadeInstance(i, in), sampleIndex(i) {
  // Without separate data for the next sample the mesh stands in for both ends, so the moving code
  // can read nextMesh wherever mesh is set.
  if (k && !nextMesh) nextMesh = mesh;
  box.makeEmpty();
  if (mesh) boxOf(box, in, mesh, nextMesh, i);
}

template <class Box, class Tri, int k> DisplacedMeshPrimitive<Box, Tri, k>::~DisplacedMeshPrimitive() {
  // The face triangles' own expansions must go first, because collapse frees the array they live
  // in.
  if (triangles && expandedBy) {
    for (int t = 0; t < triangleCount; t++) collapseBelow(triangles[t], expandedBy, expandThread);
    collapse(expandedBy, expandThread);
  }
  delete[] triangles;
}

template <class Box, class Tri, int k>
void DisplacedMeshPrimitive<Box, Tri, k>::splitBBox(int dim, float value, Box &left, Box &right) {
  gridbox::split(box, dim, value, left, right);
}

template <class Box, class Tri, int k> bool DisplacedMeshPrimitive<Box, Tri, k>::faceUsable(int f) {
  if (!(mesh->getFaceValidity(f) & meshface_vertices)) return false;
  // A moving face needs valid vertices at both ends of the interval; the length test below looks
  // at the first end only.
  if (k && !(nextMesh->getFaceValidity(f) & meshface_vertices)) return false;
  return mesh->getFaceNormal(f).length() > kDegenerateFaceNormal;
}

template <class Box, class Tri, int k>
unsigned DisplacedMeshPrimitive<Box, Tri, k>::expand(DynamicRaycaster *raycaster, int threadIndex) {
  if (triangles) collapse(raycaster, threadIndex);
  const int count = mesh ? mesh->getNumFaces() : 0;
  // Ids are reserved once and kept through later collapses, so a face has the same id after every
  // expand.
  if (firstId == -1) firstId = raycaster->takeIndices(count);
  triangleCount = 0;
  if (count <= 0) return 0;
  // Sized for every face, because the raycaster is given pointers to the elements and the array
  // must not move while it fills. Skipped faces leave unused entries at the end.
  triangles = new Tri[size_t(count)];
  expandedBy = raycaster;
  expandThread = threadIndex;
  makeTriangles(raycaster, threadIndex);
  return unsigned(triangleCount) * unsigned(sizeof(Tri));
}

template <>
void DisplacedMeshPrimitive<StaticBox, StaticDisplacedTriangle, 0>::makeTriangles(DynamicRaycaster *raycaster,
                                                                                  int threadIndex) {
  const int count = mesh->getNumFaces();
  for (int f = 0; f < count; f++) {
    if (!faceUsable(f)) continue;
    Vector p[3], n[3];
    faceCorners(mesh, f, instance->params.keepContinuity, instance->tm[0], instance->nm[0], p, n);
    StaticDisplacedTriangle &t = triangles[triangleCount++];
    // The id follows the face number, not the array position. If face 1 of three is skipped, face
    // 2 sits in triangles[1] with id firstId + 2, and getChildIndex still answers 2.
    t.initFace(static_cast<StaticDisplacementFunc *>(instance), p, n, this, firstId + f);
    raycaster->addPrimitive(threadIndex, &t, this, t.id);
  }
}

template <>
void DisplacedMeshPrimitive<MovingBox, MovingDisplacedTriangle, 1>::makeTriangles(DynamicRaycaster *raycaster,
                                                                                  int threadIndex) {
  const int count = mesh->getNumFaces();
  const int i = sampleIndex;
  const Transform &tm0 = instance->tm[i], &tm1 = instance->tm[i + 1];
  const Vector *verts = mesh->getVertices();
  // One value per distinct edge, so that the faces on either side of an edge
  // cut it alike.
  MeshEdgeData edges;
  // The face test is the first one in faceUsable, so a face that gets a triangle below has passed
  // it here too. The second callback returns a constant zero vector, as no per-edge vector is
  // needed.
  buildMeshEdges(
      edges, mesh->getFaces(), count, mesh->getNumVertices(),
      [&](int f) { return (mesh->getFaceValidity(f) & meshface_vertices) != 0; },
      [](int, int) { return Vector(0.0f, 0.0f, 0.0f); });
  std::vector<float> values(edges.edges.size());
  // Measured between the edge's end points at the interval's first sample only, so the value holds
  // for the whole interval.
  for (size_t e = 0; e < values.size(); e++)
    values[e] = instance->getEdgeSubdivs(tm0 * verts[edges.edges[e].start], tm0 * verts[edges.edges[e].end]);
  const float t0 = instance->normalizedTime(i), t1 = instance->normalizedTime(i + 1);
  const int keep = instance->params.keepContinuity;
  for (int f = 0; f < count; f++) {
    if (!faceUsable(f)) continue;
    Vector p0[3], n0[3], p1[3], n1[3];
    faceCorners(mesh, f, keep, tm0, instance->nm[i], p0, n0);
    faceCorners(nextMesh, f, keep, tm1, instance->nm[i + 1], p1, n1);
    float e[3];
    // Looks up the shared values through the face's three edge numbers: face 2 reads entries 6, 7
    // and 8.
    for (int j = 0; j < 3; j++) e[j] = values[size_t(edges.faceEdges[3 * size_t(f) + size_t(j)])];
    MovingDisplacedTriangle &t = triangles[triangleCount++];
    t.init(static_cast<MovingDisplacementFunc *>(instance), e, p0, n0, p1, n1, t0, t1, threadIndex, this, firstId + f);
    raycaster->addPrimitive(threadIndex, &t, this, t.id);
  }
}

template <class Box, class Tri, int k>
unsigned DisplacedMeshPrimitive<Box, Tri, k>::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  // Taken before the count is cleared, so that it equals what expand returned.
  const unsigned bytes = unsigned(triangleCount) * unsigned(sizeof(Tri));
  // Each triangle is unregistered before the array is freed, since the raycaster was given its
  // address. With nothing expanded the count is zero and the whole call has no effect.
  for (int t = 0; t < triangleCount; t++) raycaster->removePrimitive(threadIndex, &triangles[t]);
  delete[] triangles;
  triangles = nullptr;
  triangleCount = 0;
  // Tells the destructor that nothing is left to collapse.
  expandedBy = nullptr;
  return bytes;
}

template <class Box, class Tri, int k>
Vector &DisplacedMeshPrimitive<Box, Tri, k>::getGeomNormalBundle(Vector &out, const RayBundle &rays) {
  GenericPrimitive *hit = rays.hitPrim[rays.current];
  if (!hit) return GeometryGenerator::getGeomNormalBundle(out, rays);
  hit->getGeomNormalBundle(out, rays);
  // Mirroring reverses the orientation of the surface, so the grid triangle's normal changes sign
  // to match.
  if (instance->mirrored) out = -out;
  return out;
}

template <class Box, class Tri, int k>
Vector &DisplacedMeshPrimitive<Box, Tri, k>::getGeomNormal(Vector &out, const RayHit &ray) {
  if (!ray.hitPrim) return GeometryGenerator::getGeomNormal(out, ray);
  ray.hitPrim->getGeomNormal(out, ray);
  if (instance->mirrored) out = -out;
  return out;
}

template <class Box, class Tri, int k>
int DisplacedMeshPrimitive<Box, Tri, k>::fillHit(const RayHit &ray, IntersectionData &hit) {
  // Single rays and bundles are both reduced to the same ray values, so one fill serves the two.
  return fill(rayValuesOf(ray), ray.threadIndex, hit);
}

template <class Box, class Tri, int k>
int DisplacedMeshPrimitive<Box, Tri, k>::fillHitBundle(const RayBundle &rays, IntersectionData &hit) {
  return fill(rayValuesOf(rays), rays.threadIndex, hit);
}

template <class Box, class Tri, int k>
int DisplacedMeshPrimitive<Box, Tri, k>::fill(const RayValues &r, int threadIndex, IntersectionData &hit) {
  // Returning 0 here leaves the hit record untouched.
  if (!r.prim || !r.prim->owner) return 0;
  const FaceHit f = faceHitOf(r, static_cast<Tri *>(nullptr));
  fillHitHead(hit, r.prim, r.hitID, &shadeData, &shadeInstance, instance->volume);
  fillHitRayPart(r, instance->mirrored, hit);
  hit.faceIndex = getChildIndex(f.faceTriangle);
  hit.weights[0] = f.weights.x;
  hit.weights[1] = f.weights.y;
  hit.weights[2] = f.weights.z;
  const Vector e1 = f.base[1] - f.base[0], e2 = f.base[2] - f.base[0];
  // The base triangle is stored as a corner and two edges, not as three corners: entries 0 to 2
  // hold corner 0, 3 to 5 the edge to corner 1, and 6 to 8 the edge to corner 2.
  const Vector rows[3] = {f.base[0], e1, e2};
  for (int j = 0; j < 3; j++)
    for (int a = 0; a < 3; a++) hit.baseTriangle[3 * j + a] = rows[j][a];
  // Uses the face index set above and weights over the whole face, not over the small grid
  // triangle that was hit.
  hit.normal = instance->displacedNormal(threadIndex, hit.faceIndex, f.weights, r.time);
  return 1;
}

// The member definitions are visible only in this file, so both combinations in use are
// instantiated here. This must come after the two makeTriangles specialisations, which C++
// requires to be declared before anything instantiates them.
template class DisplacedMeshPrimitive<StaticBox, StaticDisplacedTriangle, 0>;
template class DisplacedMeshPrimitive<MovingBox, MovingDisplacedTriangle, 1>;

} // namespace LUtils
