// SmoothedTriangle: the on-demand patch of a smoothed mesh (one base triangle,
// or the quad of two triangles across a hidden edge), refined at expand into
// pooled leaf triangles, with the shading normal and face coordinates of a
// hit on one of them.
#pragma once

#include <cstdint>

#include "lumo/geometry/dynamic_primitive.h"
#include "plugins/geometry/base/ondemand/child_list.h"
#include "plugins/geometry/base/ondemand/moving_triangle.h"
#include "plugins/geometry/base/ondemand/static_triangle.h"
#include "plugins/geometry/base/subdivision/corner_rings.h"
#include "plugins/geometry/base/subdivision/draw_callback.h"

namespace LUtils {

class SmoothedBaseMesh;
class StaticSmoothedDisplacementFunc;

// Kind codes of the patches (their leaves answer the leaf triangles' codes).
constexpr int primitiveSmoothedTriangle = 0x2000;
constexpr int primitiveMovingSmoothedTriangle = 0x2001;

// A point of the base mesh: a triangle and barycentric weights in it.
struct SmoothedFacePoint {
  int face;
  Vector bary;
};

// The point (u, v) of the quad patch over hidden edge `edge`: the quad's
// (0, 0) corner is the edge's second face's vertex opposite the edge, (1, 1)
// the first face's; u + v = 1 (the diagonal itself) belongs to the second face.
SmoothedFacePoint mapQuadCoords(const SmoothedBaseMesh &mesh, int edge, float u, float v);

// Child is StaticTriangle (Box StaticBox) or MovingTriangle (Box MovingBox).
// Made in its owner's array and set up by init on the owner's expand; expand
// and collapse run on one render thread at a time (the core's rule); the
// normal and coordinate queries run on any render thread while expanded and
// only read. The base mesh and the displacement interface belong to the owner
// and outlive the patch's children.
//
// Child ids: the patch reserves once, at its first expand, 4^L ids (a
// triangle patch) or 2 * 4^L (a quad patch) for its L = maxLevel, and keeps
// them for its life. Leaf k of a triangle patch has id firstChildId + k; the
// two triangles of leaf quad p have firstChildId + 2p and + 2p + 1.
template <class Child, class Box> class SmoothedTriangle final : public DynamicPrimitive<Box> {
public:
  SmoothedTriangle() = default;
  // Frees children a collapse did not take (none when the core collapsed it).
  ~SmoothedTriangle();
  SmoothedTriangle(const SmoothedTriangle &) = delete;
  SmoothedTriangle &operator=(const SmoothedTriangle &) = delete;

  // counts: segments per patch edge; a patch edge's level is the smallest L
  // with 2^L >= its count, at most the engine's deepest level (3 for a triangle, 4 for a quad, in the
  // order of its corner rings); face: the base face, or for a quad its hidden
  // edge. displacementSign multiplies every displacement amount (-1 turns a
  // mirrored placement's inward limit normals back out). endPositions, t0, t1:
  // the moving kind's interval end positions and normalised times (null, 0,
  // 0 for the static kind). Returns the bytes of the rings it holds.
  unsigned init(bool isQuad, const int *counts, const SmoothedBaseMesh *mesh, int face,
                StaticSmoothedDisplacementFunc *displacement, float displacementSign, int threadIndex,
                GeometryGenerator *owner, int id, const Vector *endPositions, float t0, float t1);
  // Draws the whole displaced patch into the box.
  void computeBBox(int threadIndex);

  // Face index and weights in it of a hit on one of the children.
  Vector getBaseCoords(const RayHit &ray, int &face) const;
  Vector getBaseCoordsBundle(const RayBundle &rays, int &face) const;
  // The shading normal of the displaced limit surface at a hit on one of the
  // children, not normalised: one leaf redrawn and the displacement's central
  // differences at 1% of the patch.
  Vector hitNormal(GeometryGenerator *hitPrim, int hitID, const float w[3], int threadIndex) const;

  int isDynamic() override { return 1; }
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;
  Vector &getNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getNormal(Vector &out, const RayHit &ray) override;
  int intersect(RayHit &) override { return 0; }
  int getPrimitiveType() override;
  void getBBox(Box &out) override { out = box; }
  int canSplitBBox() override { return 1; }
  void splitBBox(int dim, float value, Box &left, Box &right) override;
  // Registers one child per leaf; the bytes of the children.
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  // Unregisters and frees them; exactly what the matching expand reported.
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;

  // The sub-triangle index the engine uses for a child id, and back.
  uint32_t leafIndexOf(int childId) const;
  int childIdOf(uint32_t leafIndex) const;
  // Ids the patch reserves for its children.
  int childIdCount() const;
  // The displacement amount at a point of the patch given in its draw
  // coordinates (sign applied); 0 without a displacement interface.
  float displacementAt(int threadIndex, const Vector &coords) const;
  // The base face and weights of a point in draw coordinates.
  SmoothedFacePoint facePoint(const Vector &coords) const;

  ChildList<Child> children;
  int firstChildId = -1;
  Box box;
  const SmoothedBaseMesh *mesh = nullptr;
  int face = 0;
  int edgeLevels[4] = {};
  CornerRing rings[4];
  int boundaryGaps[4] = {-1, -1, -1, -1};
  bool isQuad = false;
  const Vector *endPositions = nullptr;
  float t0 = 0.0f, t1 = 0.0f;
  StaticSmoothedDisplacementFunc *displacement = nullptr;
  float displacementSign = 1.0f;
  int maxLevel = 0;
  unsigned expandBytes = 0;

  // Draws leaf `index` (or every leaf) into cb; false when the rings are bad.
  bool draw(DrawCallback *cb, uint32_t index, bool withEnd) const;
};

using StaticSmoothedTriangle = SmoothedTriangle<StaticTriangle, StaticBox>;
using MovingSmoothedTriangle = SmoothedTriangle<MovingTriangle, MovingBox>;

template <> void SmoothedTriangle<StaticTriangle, StaticBox>::computeBBox(int threadIndex);
template <> void SmoothedTriangle<MovingTriangle, MovingBox>::computeBBox(int threadIndex);
template <> int SmoothedTriangle<StaticTriangle, StaticBox>::getPrimitiveType();
template <> int SmoothedTriangle<MovingTriangle, MovingBox>::getPrimitiveType();
extern template class SmoothedTriangle<StaticTriangle, StaticBox>;
extern template class SmoothedTriangle<MovingTriangle, MovingBox>;

} // namespace LUtils
