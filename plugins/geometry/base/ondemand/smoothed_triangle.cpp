// SmoothedTriangle: set-up, box, children and hit queries of a smoothed-mesh
// patch, over the subdivision engine's patch draws.
#include "plugins/geometry/base/ondemand/smoothed_triangle.h"

#include <algorithm>

#include "plugins/geometry/base/displacement/displacement_funcs.h"
#include "plugins/geometry/base/ondemand/box_split.h"
#include "plugins/geometry/base/ondemand/smoothed_draw_callbacks.h"
#include "plugins/geometry/base/subdivision/quad_subdiv_mesh.h"
#include "plugins/geometry/base/subdivision/smoothed_base_mesh.h"
#include "plugins/geometry/base/subdivision/tri_subdiv_mesh.h"

namespace LUtils {

// Turns one mesh face, or the two faces at an edge, into a patch that creates its leaf triangles
// on demand. init gathers levels and corner rings once, and box, children and shading normals all
// come from draw with a different callback over that same state. expand reserves an id range and
// registers one child per leaf; a hit's child id then leads back to its leaf, from which normals
// and face coordinates are worked out. So init comes first, and hit queries need the range from an
// expand.
SmoothedFacePoint mapQuadCoords(const SmoothedBaseMesh &mesh, int edge, float u, float v) {
  const SmoothedBaseEdge &e = mesh.edges[size_t(edge)];
  SmoothedFacePoint out;
  float b[3];
  int r;
  // u = 0.75, v = 0.5 lies past the diagonal and gives 0.25, 0.5, 0.25 in face[0]. The diagonal
  // itself falls to face[1], with b[2] = 0.
  if (u + v > 1.0f) {
    out.face = e.face[0];
    r = e.side[0];
    b[0] = 1.0f - u;
    b[1] = 1.0f - v;
    b[2] = u - 1.0f + v;
  } else {
    out.face = e.face[1];
    r = e.side[1];
    b[0] = u;
    b[1] = v;
    b[2] = 1.0f - u - v;
  }
  // b starts at the face's side r and wraps around: for r = 2, b[0] goes to corner 2, b[1] to
  // corner 0 and b[2] to corner 1.
  out.bary[r] = b[0];
  out.bary[(r + 1) % 3] = b[1];
  out.bary[(r + 2) % 3] = b[2];
  return out;
}

// There is no raycaster here to unregister from, so registered children have to go through
// collapse before the patch is destroyed.
template <class Child, class Box> SmoothedTriangle<Child, Box>::~SmoothedTriangle() { freeChildren(children); }

// Keeps the mesh and end positions by pointer, so both must outlive the patch. Returns the bytes
// reserved by the corner rings, counted by capacity rather than size.
template <class Child, class Box>
unsigned SmoothedTriangle<Child, Box>::init(bool quad, const int *counts, const SmoothedBaseMesh *baseMesh,
                                            int faceIndex, StaticSmoothedDisplacementFunc *disp, float sign,
                                            int threadIndex, GeometryGenerator *ownerPrim, int ownId, const Vector *end,
                                            float time0, float time1) {
  this->owner = ownerPrim;
  this->id = ownId;
  isQuad = quad;
  endPositions = end;
  t0 = time0;
  t1 = time1;
  displacement = disp;
  displacementSign = sign;
  firstChildId = -1;
  maxLevel = 0;
  // The engine draws no edge deeper than kMaxSubdivLevel; clamping here keeps
  // the id range, maxLevel and the leaf coordinates on what is drawn, and
  // both sides of a shared edge clamp alike.
  const int n = quad ? 4 : 3;
  // Each level is the smallest L with 2^L >= count, up to the cap: a count of 5 gives 3, a count
  // of 1 or less gives 0. A triangle's fourth level stays 0 and counts[3] is not read.
  for (int e = 0; e < 4; e++) {
    int L = 0;
    if (e < n)
      while (L < kMaxSubdivLevel && (1 << L) < counts[e]) L++;
    edgeLevels[e] = L;
    maxLevel = std::max(maxLevel, L);
  }
  mesh = baseMesh;
  face = faceIndex;
  for (CornerRing &r : rings) r.clear();
  bool ok = quad ? gatherQuadCornerRings(*mesh, face, rings, boundaryGaps)
                 : gatherCornerRings(*mesh, face, rings, boundaryGaps);
  // A failed gather may leave some rings filled; clearing them all makes draw refuse the patch,
  // which then has an empty box and no children.
  if (!ok)
    for (CornerRing &r : rings) r.clear();
  // Has to come last of the set-up, since it draws the patch with the levels, rings, displacement
  // and times set above.
  computeBBox(threadIndex);
  size_t capacity = 0;
  for (const CornerRing &r : rings) capacity += r.capacity();
  return unsigned(capacity * sizeof(RingVertex));
}

template <class Child, class Box>
bool SmoothedTriangle<Child, Box>::draw(DrawCallback *cb, uint32_t index, bool withEnd) const {
  // On false the callback was not called, so its results keep their initial values.
  if (!mesh || rings[0].empty()) return false;
  const Vector *end = withEnd ? endPositions : nullptr;
  if (isQuad) return drawQuadPatch(*mesh, edgeLevels, cb, rings, boundaryGaps, end, index);
  return drawTriPatch(*mesh, edgeLevels, cb, rings, boundaryGaps, end, index);
}

template <> void SmoothedTriangle<StaticTriangle, StaticBox>::computeBBox(int threadIndex) {
  box.makeEmpty();
  StaticBBoxCallback<SmoothedTriangle> cb(box, threadIndex, this);
  draw(&cb, kAllSubTriangles, false);
}

// The callback only grows the two boxes, so the interval is set here. It also divides by t1 - t0,
// which must not be zero.
template <> void SmoothedTriangle<MovingTriangle, MovingBox>::computeBBox(int threadIndex) {
  box.makeEmpty();
  box.t0 = t0;
  box.t1 = t1;
  MovingBBoxCallback<SmoothedTriangle> cb(box, threadIndex, this);
  draw(&cb, kAllSubTriangles, true);
}

template <> int SmoothedTriangle<StaticTriangle, StaticBox>::getPrimitiveType() { return primitiveSmoothedTriangle; }
template <> int SmoothedTriangle<MovingTriangle, MovingBox>::getPrimitiveType() {
  return primitiveMovingSmoothedTriangle;
}

// A triangle has 4^maxLevel ids and a quad twice that: 64 and 128 at level 3.
template <class Child, class Box> int SmoothedTriangle<Child, Box>::childIdCount() const {
  return (isQuad ? 2 : 1) << (2 * maxLevel);
}

// A quad's two triangles alternate, which keeps the ids inside childIdCount although the leaf
// index marks the second triangle with a high bit: leaf 5 of the second triangle becomes
// firstChildId + 11.
template <class Child, class Box> int SmoothedTriangle<Child, Box>::childIdOf(uint32_t leaf) const {
  if (!isQuad) return firstChildId + int(leaf);
  const uint32_t p = leaf & (kQuadSecondTriangle - 1u);
  return firstChildId + int(2u * p + ((leaf & kQuadSecondTriangle) ? 1u : 0u));
}

// The inverse of childIdOf: offset 11 in a quad gives leaf 5 with the second-triangle bit set. It
// holds only for ids from this patch's own range.
template <class Child, class Box> uint32_t SmoothedTriangle<Child, Box>::leafIndexOf(int childId) const {
  const uint32_t k = uint32_t(childId - firstChildId);
  if (!isQuad) return k;
  return (k >> 1) | ((k & 1u) ? kQuadSecondTriangle : 0u);
}

// Reads only y and z, because NormalFinder passes 0 as x; the first weight is rebuilt from the
// other two. For a quad patch `face` is an edge index, not a face.
template <class Child, class Box>
SmoothedFacePoint SmoothedTriangle<Child, Box>::facePoint(const Vector &coords) const {
  if (isQuad) return mapQuadCoords(*mesh, face, coords.y, coords.z);
  return {face, Vector(1.0f - coords.y - coords.z, coords.y, coords.z)};
}

template <class Child, class Box>
float SmoothedTriangle<Child, Box>::displacementAt(int threadIndex, const Vector &coords) const {
  if (!displacement) return 0.0f;
  const SmoothedFacePoint p = facePoint(coords);
  return displacement->getDisplacement(threadIndex, p.face, &p.bary, nullptr).z * displacementSign;
}

template <class Child, class Box>
unsigned SmoothedTriangle<Child, Box>::expand(DynamicRaycaster *raycaster, int threadIndex) {
  // A patch that is already expanded is collapsed first, so no child is left registered twice. Its
  // id range survives the collapse, and the same leaf gets the same id again.
  if (!children.empty()) collapse(raycaster, threadIndex);
  // Reserved once, with the count known before anything is drawn: a peek
  // followed by a take could interleave with another thread's take.
  if (firstChildId == -1) firstChildId = raycaster->takeIndices(childIdCount());
  ExpandTriCallback<Child, Box> cb(this, threadIndex);
  draw(&cb, kAllSubTriangles, true);
  unsigned count = 0;
  for (Child *c = children.head; c; c = c->next, count++) raycaster->addPrimitive(threadIndex, c, this, c->id);
  expandBytes = count * unsigned(sizeof(Child));
  return expandBytes;
}

template <class Child, class Box>
unsigned SmoothedTriangle<Child, Box>::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  // Unregistering comes before freeing, as the raycaster was given pointers to these children. A
  // second collapse returns 0 bytes.
  for (Child *c = children.head; c; c = c->next) raycaster->removePrimitive(threadIndex, c);
  freeChildren(children);
  const unsigned bytes = expandBytes;
  expandBytes = 0;
  return bytes;
}

// Cuts the stored box and not the leaves, so it works whether or not the patch is expanded.
template <class Child, class Box>
void SmoothedTriangle<Child, Box>::splitBBox(int dim, float value, Box &left, Box &right) {
  gridbox::split(box, dim, value, left, right);
}

// The flat normal comes from the leaf that was hit; the base class answers when no hit primitive
// is set.
template <class Child, class Box>
Vector &SmoothedTriangle<Child, Box>::getGeomNormalBundle(Vector &out, const RayBundle &rays) {
  GenericPrimitive *hit = rays.hitPrim[rays.current];
  if (!hit) return GeometryGenerator::getGeomNormalBundle(out, rays);
  return hit->getGeomNormalBundle(out, rays);
}

template <class Child, class Box> Vector &SmoothedTriangle<Child, Box>::getGeomNormal(Vector &out, const RayHit &ray) {
  if (!ray.hitPrim) return GeometryGenerator::getGeomNormal(out, ray);
  return ray.hitPrim->getGeomNormal(out, ray);
}

// Redraws just the hit leaf, found from the id alone. The result is a cross product that is not
// normalised, and it stays the zero vector if draw refuses the patch.
template <class Child, class Box>
Vector SmoothedTriangle<Child, Box>::hitNormal(GeometryGenerator *, int hitID, const float w[3],
                                               int threadIndex) const {
  const uint32_t leaf = leafIndexOf(hitID);
  NormalFinder<SmoothedTriangle> finder(this, w[0], w[1], w[2], leaf, threadIndex);
  draw(&finder, leaf, true);
  return finder.normal;
}

template <class Child, class Box>
Vector &SmoothedTriangle<Child, Box>::getNormalBundle(Vector &out, const RayBundle &rays) {
  const int i = rays.current;
  const float w[3] = {rays.w0[i], rays.w1[i], rays.w2[i]};
  return out = hitNormal(rays.hitPrim[i], rays.hitID[i], w, rays.threadIndex);
}

template <class Child, class Box> Vector &SmoothedTriangle<Child, Box>::getNormal(Vector &out, const RayHit &ray) {
  const float w[3] = {ray.w0, ray.w1, ray.w2};
  return out = hitNormal(ray.hitPrim, ray.hitID, w, ray.threadIndex);
}

namespace {

// The face and weights in it of weights w on leaf `leaf` of a patch.
template <class Patch> Vector leafToFace(const Patch &p, uint32_t leaf, const float w[3], int &faceOut) {
  Vector c[3];
  if (p.isQuad) quadLeafCorners(p.maxLevel, leaf, c);
  else triLeafCorners(p.maxLevel, leaf, c);
  // The hit weights fit these corners because the expand callback stores a child's corners in
  // drawing order. For a triangle patch the blend already is the weights in its face; a quad's
  // still has to be assigned to one of two faces.
  const Vector coords = c[0] * w[0] + c[1] * w[1] + c[2] * w[2];
  if (!p.isQuad) {
    faceOut = p.face;
    return coords;
  }
  const SmoothedFacePoint f = p.facePoint(coords);
  faceOut = f.face;
  return f.bary;
}

} // namespace

template <class Child, class Box>
Vector SmoothedTriangle<Child, Box>::getBaseCoords(const RayHit &ray, int &faceOut) const {
  const float w[3] = {ray.w0, ray.w1, ray.w2};
  return leafToFace(*this, leafIndexOf(ray.hitID), w, faceOut);
}

template <class Child, class Box>
Vector SmoothedTriangle<Child, Box>::getBaseCoordsBundle(const RayBundle &rays, int &faceOut) const {
  const int i = rays.current;
  const float w[3] = {rays.w0[i], rays.w1[i], rays.w2[i]};
  return leafToFace(*this, leafIndexOf(rays.hitID[i]), w, faceOut);
}

// The member templates are defined in this file, so these are the two pairs other files can link
// to. A further pair would also need its own computeBBox and getPrimitiveType.
template class SmoothedTriangle<StaticTriangle, StaticBox>;
template class SmoothedTriangle<MovingTriangle, MovingBox>;

} // namespace LUtils
