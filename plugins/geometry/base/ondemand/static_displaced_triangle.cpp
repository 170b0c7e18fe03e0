// StaticDisplacedTriangle: its pool, box from the displacement bounds, and
// the expand that cuts it into sub-triangles and child triangles.
#include "plugins/geometry/base/ondemand/static_displaced_triangle.h"

#include <algorithm>

#include "plugins/geometry/base/ondemand/displacement_grid_impl.h"

namespace LUtils {

namespace {

// Cuts a displaced face into pieces that are either ready for a grid or are cut again later, and
// keeps them on two linked lists. The same cut is run twice on the first expand: once to count the
// pieces and reserve their ids, once to make them. Both runs start from the same corners and ask
// the same edge function, which keeps the count and the ids in step. Later expands reuse the
// reserved ids. Collapse unregisters what is on the lists before freeing it.
ObjectPool staticDisplacedTrianglePool(sizeof(StaticDisplacedTriangle), true,
                                       alignof(StaticDisplacedTriangle) > 8 ? 16 : 8);

// Each corner is a set of weights into v, so (0.5, 0.5, 0) gives the midpoint of v[0] and v[1].
// The same blend serves positions, normals and face weights.
void blendAll(const Vector v[3], const Vector corners[3], Vector out[3]) {
  for (int k = 0; k < 3; k++) out[k] = blendCorners(v, corners[k]);
}

const Vector kIdentityCorners[3] = {Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)};

template <class T> int countOf(const ChildList<T> &list) {
  int n = 0;
  for (const T *c = list.head; c; c = c->next) n++;
  return n;
}

} // namespace

ObjectPool &StaticDisplacedTriangle::pool() { return staticDisplacedTrianglePool; }

void StaticDisplacedTriangle::initFace(StaticDisplacementFunc *d, const Vector p[3], const Vector n[3],
                                       GeometryGenerator *o, int i) {
  // A face triangle is its own face. Owner and id can be set afterwards because the box found in
  // initChild needs only the displacement, P and N.
  initChild(d, p, n, kIdentityCorners, this);
  owner = o;
  id = i;
}

void StaticDisplacedTriangle::initChild(StaticDisplacementFunc *d, const Vector p[3], const Vector n[3],
                                        const Vector faceCorners[3], StaticDisplacedTriangle *face) {
  displacement = d;
  for (int k = 0; k < 3; k++) {
    P[k] = p[k];
    N[k] = n[k];
    corners[k] = faceCorners[k];
  }
  faceTriangle = face;
  childIdBase = -1;
  // The list heads are overwritten, not freed, so this must run before the triangle has children.
  subTriangles = {};
  childTriangles = {};
  // The bounds are fixed for the compile, so the box is found once, here:
  // the box queries from many render threads then only read.
  cachedBox = displacedBox();
}

int StaticDisplacedTriangle::faceIndex() const {
  // The owner is asked about the face triangle, not about this piece, so pieces at any depth give
  // the same index; a face without an owner counts as 0.
  return faceTriangle->owner ? faceTriangle->owner->getChildIndex(faceTriangle) : 0;
}

StaticBox StaticDisplacedTriangle::displacedBox() const {
  const Vector lo = displacement->getMinBound(), hi = displacement->getMaxBound();
  const float h = std::max(hi.x, hi.y);
  const Vector side(h, h, h);
  StaticBox box;
  box.makeEmpty();
  // The corners at the two z bounds are enough for the normal part: a blended point moved by d is
  // the same blend of the corners moved by d, and so lies within their hull.
  for (int k = 0; k < 3; k++)
    for (float d : {lo.z, hi.z}) {
      const Vector q = P[k] + N[k] * d;
      box.extend(q + side);
      box.extend(q - side);
    }
  return box;
}

void StaticDisplacedTriangle::splitBBox(int dim, float value, StaticBox &left, StaticBox &right) {
  // Only the cached box is cut: an extent of 0 to 4 split at 1 gives 0 to 1 and 1 to 4, with the
  // other axes unchanged.
  left = right = cachedBox;
  left.max[dim] = value;
  right.min[dim] = value;
}

void EmitTrisCb::addRegion(const float edges[3], const Vector regionCorners[3], int asGrid) {
  // One counter serves both lists, so ids follow the order of the cut: with base 100, a grid, a
  // child and a grid get 100, 101 and 102.
  const int childId = tri->childIdBase + count++;
  Vector p[3], n[3], c[3];
  blendAll(tri->P, regionCorners, p);
  blendAll(tri->N, regionCorners, n);
  // The region's corners are weights of this triangle; blending this triangle's own face weights
  // with them gives weights of the whole face, however deep the cut.
  blendAll(tri->corners, regionCorners, c);
  if (asGrid) {
    // addChild comes first because init already looks up the face through the owner.
    StaticDisplacedSubTriangle *s = addChild(tri->subTriangles, tri, childId);
    s->init(tri->displacement, edges, p, n, c, threadIndex);
    return;
  }
  StaticDisplacedTriangle *t = addChild(tri->childTriangles, tri, childId);
  t->initChild(tri->displacement, p, n, c, tri->faceTriangle);
}

unsigned StaticDisplacedTriangle::expand(DynamicRaycaster *raycaster, int threadIndex) {
  const Vector &a = kIdentityCorners[0], &b = kIdentityCorners[1], &c = kIdentityCorners[2];
  // Collapse leaves childIdBase alone, so the counting run and the reservation happen only once.
  if (childIdBase == -1) {
    int count = 0;
    CountTrisCb counter(this, &count);
    subdivideRegion(counter, P, a, b, c, 0);
    childIdBase = raycaster->takeIndices(count);
  }
  EmitTrisCb emit(this, threadIndex);
  subdivideRegion(emit, P, a, b, c, 0);
  for (StaticDisplacedSubTriangle *s = subTriangles.head; s; s = s->next)
    raycaster->addPrimitive(threadIndex, s, s->owner, s->id);
  for (StaticDisplacedTriangle *t = childTriangles.head; t; t = t->next)
    raycaster->addPrimitive(threadIndex, t, t->owner, t->id);
  return childBytes();
}

unsigned StaticDisplacedTriangle::childBytes() const {
  return unsigned(countOf(subTriangles)) * unsigned(sizeof(StaticDisplacedSubTriangle)) +
         unsigned(countOf(childTriangles)) * unsigned(sizeof(StaticDisplacedTriangle));
}

unsigned StaticDisplacedTriangle::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  // The size is taken from the list lengths, so it must be read before freeAll.
  const unsigned bytes = childBytes();
  for (StaticDisplacedSubTriangle *s = subTriangles.head; s; s = s->next) raycaster->removePrimitive(threadIndex, s);
  for (StaticDisplacedTriangle *t = childTriangles.head; t; t = t->next) raycaster->removePrimitive(threadIndex, t);
  freeAll();
  return bytes;
}

void StaticDisplacedTriangle::collapseTree(DynamicRaycaster *raycaster, int threadIndex) {
  // Works from the bottom up: this triangle's collapse frees the children, so what they hold has
  // to be unregistered first.
  for (StaticDisplacedSubTriangle *s = subTriangles.head; s; s = s->next) s->collapse(raycaster, threadIndex);
  for (StaticDisplacedTriangle *t = childTriangles.head; t; t = t->next) t->collapseTree(raycaster, threadIndex);
  collapse(raycaster, threadIndex);
}

void StaticDisplacedTriangle::freeAll() {
  freeChildren(subTriangles);
  freeChildren(childTriangles);
}

} // namespace LUtils
