// StaticDisplacedTriangle: a displaced face (or a part of one) whose expand
// cuts it adaptively into displaced sub-triangles and, where a part still
// needs too many segments, into child triangles that cut themselves later.
#pragma once

#include <cstddef>

#include "lumo/geometry/dynamic_primitive.h"
#include "plugins/geometry/base/displacement/displacement_funcs.h"
#include "plugins/geometry/base/ondemand/child_list.h"
#include "plugins/geometry/base/ondemand/displacement_subdiv.h"
#include "plugins/geometry/base/ondemand/object_pool.h"
#include "plugins/geometry/base/ondemand/static_displaced_sub_triangle.h"

namespace LUtils {

// A face triangle lives in its mesh primitive's array (owner = the primitive,
// whose getChildIndex gives the face index); a child triangle comes from the
// class's pool through addChild (owner = the parent triangle) and is freed by
// the parent's collapse. No virtual destructor: delete it as a
// StaticDisplacedTriangle. Expand and collapse run on one render thread at a
// time; the box queries only read.
class StaticDisplacedTriangle final : public StaticPrimitive {
public:
  // First id of the children; -1 until the first expand reserves them, and
  // every later expand makes the same children with the same ids.
  int childIdBase = -1;
  Vector P[3];
  // Unit (or shorter than 1e-6) on a face triangle, blends on a child.
  Vector N[3];
  // The corners as weights of the face; identity rows on a face triangle.
  Vector corners[3] = {Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)};
  StaticDisplacementFunc *displacement = nullptr;
  ChildList<StaticDisplacedSubTriangle> subTriangles;
  ChildList<StaticDisplacedTriangle> childTriangles;
  StaticDisplacedTriangle *faceTriangle = this;
  StaticBox cachedBox;
  StaticDisplacedTriangle *next = nullptr;

  StaticDisplacedTriangle() = default;
  ~StaticDisplacedTriangle() { freeAll(); }
  StaticDisplacedTriangle(const StaticDisplacedTriangle &) = delete;
  StaticDisplacedTriangle &operator=(const StaticDisplacedTriangle &) = delete;

  // Child triangles only; face triangles are held in arrays.
  static void *operator new(size_t) { return pool().allocate(); }
  static void operator delete(void *p) { ObjectPool::free(p); }
  static void *operator new[](size_t bytes) { return ::operator new[](bytes); }
  static void operator delete[](void *p) { ::operator delete[](p); }
  static ObjectPool &pool();

  // A face triangle of owner's face with id: world corners p, corner normals n.
  void initFace(StaticDisplacementFunc *d, const Vector p[3], const Vector n[3], GeometryGenerator *owner, int id);
  // A child: the parent (owner and id already set by addChild) gives its face
  // triangle; corners are the child's corners as face weights.
  void initChild(StaticDisplacementFunc *d, const Vector p[3], const Vector n[3], const Vector faceCorners[3],
                 StaticDisplacedTriangle *face);

  int isDynamic() override { return 1; }
  int getPrimitiveType() override { return primitiveStaticDisplacedTriangle; }
  // cachedBox: the corners moved along their normals over the displacement
  // bounds and by the larger tangential bound on every axis.
  void getBBox(StaticBox &box) override { box = cachedBox; }
  int canSplitBBox() override { return 1; }
  void splitBBox(int dim, float value, StaticBox &left, StaticBox &right) override;
  // Cuts the triangle and registers the sub-triangles, then the child
  // triangles; the bytes of the objects made.
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  // Unregisters and frees every child; the bytes the expand reported.
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;

  // Collapses whatever is still expanded below this triangle (sub-triangle
  // grids, child triangles and theirs), then the triangle itself: for an
  // owner going away while the core still holds its expansion.
  void collapseTree(DynamicRaycaster *raycaster, int threadIndex);

  // The face index the displacement is asked with.
  int faceIndex() const;
  // The bytes of the children held.
  unsigned childBytes() const;

private:
  StaticBox displacedBox() const;
  void freeAll();
};

// Counts the regions of a cut.
class CountTrisCb final : public DisplacementSubdivCallback {
public:
  CountTrisCb(StaticDisplacedTriangle *tri, int *counter) : tri(tri), counter(counter) {}
  void addRegion(const float[3], const Vector[3], int) override { (*counter)++; }
  float edgeSubdivs(const Vector &a, const Vector &b) override { return tri->displacement->getEdgeSubdivs(a, b); }

private:
  StaticDisplacedTriangle *tri;
  int *counter;
};

// Makes region k of a cut child k of the triangle: a sub-triangle for a grid
// region, a child triangle otherwise, with id childIdBase + k.
class EmitTrisCb final : public DisplacementSubdivCallback {
public:
  EmitTrisCb(StaticDisplacedTriangle *tri, int threadIndex) : tri(tri), threadIndex(threadIndex) {}
  void addRegion(const float edges[3], const Vector corners[3], int asGrid) override;
  float edgeSubdivs(const Vector &a, const Vector &b) override { return tri->displacement->getEdgeSubdivs(a, b); }

  int count = 0;

private:
  StaticDisplacedTriangle *tri;
  int threadIndex;
};

} // namespace LUtils
