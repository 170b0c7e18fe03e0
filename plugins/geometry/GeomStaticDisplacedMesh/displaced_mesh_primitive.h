// The on-demand primitives of a displaced mesh: one for the whole mesh of a
// sample (static) or of a motion interval (moving), which expand into one
// displaced triangle per face and fill the hit records of the whole surface.
#pragma once

#include "lumo/geometry/dynamic_primitive.h"
#include "plugins/geometry/base/base_mesh_shade.h"
#include "plugins/geometry/base/displacement/base_displaced_mesh_shade.h"
#include "plugins/geometry/base/ondemand/moving_displaced_triangle.h"
#include "plugins/geometry/base/ondemand/static_displaced_triangle.h"

namespace LUtils {

class DisplacedMeshInstance;
struct RayValues;

// Box: StaticBox or MovingBox; Tri: the face triangle class; k: 0 static,
// 1 moving. Made and deleted by the instance on the compile thread. Expand
// and collapse run on one render thread at a time; hit fills and normal
// queries run on any render thread while expanded and only read. Face k has
// the id firstId + k, reserved at the first expand for every face (a face
// that gets no triangle keeps its id unused); triangles fill the array from
// its start, so array position and face index differ after a skipped face.
template <class Box, class Tri, int k> class DisplacedMeshPrimitive : public DynamicPrimitive<Box> {
public:
  DisplacedMeshPrimitive(DisplacedMeshInstance *instance, int sampleIndex);
  // Collapses first when the core left it expanded, through the raycaster
  // and thread of its last expand.
  ~DisplacedMeshPrimitive();
  DisplacedMeshPrimitive(const DisplacedMeshPrimitive &) = delete;
  DisplacedMeshPrimitive &operator=(const DisplacedMeshPrimitive &) = delete;

  int isDynamic() override { return 1; }
  int objectSize() override { return int(sizeof(*this)); }
  // The hit grid triangle's own, negated for a mirrored instance.
  Vector &getGeomNormalBundle(Vector &out, const RayBundle &rays) override;
  Vector &getGeomNormal(Vector &out, const RayHit &ray) override;
  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;
  // A face triangle's face index.
  int getChildIndex(GeometryGenerator *child) override { return child->id - firstId; }
  void getBBox(Box &out) override { out = box; }
  int canSplitBBox() override { return 1; }
  void splitBBox(int dim, float value, Box &left, Box &right) override;
  // One triangle per face with valid vertices and a face normal longer than
  // 1e-12, registered; the bytes of the triangles made.
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  // Unregisters and frees the triangles; the bytes the expand reported.
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;

  DisplacedMeshInstance *instance;
  Box box;
  MeshInfo *mesh;
  // Moving: the next sample's data (sample i's own where the counts differ).
  MeshInfo *nextMesh;
  BaseMeshShadeData<k> shadeData;
  BaseDisplacedMeshShadeInstance<k> shadeInstance;
  Tri *triangles = nullptr;
  int sampleIndex;
  int triangleCount = 0;
  int firstId = -1;

private:
  int fill(const RayValues &r, int threadIndex, IntersectionData &hit);
  bool faceUsable(int face);
  void makeTriangles(DynamicRaycaster *raycaster, int threadIndex);
  DynamicRaycaster *expandedBy = nullptr;
  int expandThread = 0;
};

class StaticDisplacedMeshPrimitive final : public DisplacedMeshPrimitive<StaticBox, StaticDisplacedTriangle, 0> {
public:
  explicit StaticDisplacedMeshPrimitive(DisplacedMeshInstance *instance) : DisplacedMeshPrimitive(instance, 0) {}
};

class MovingDisplacedMeshPrimitive final : public DisplacedMeshPrimitive<MovingBox, MovingDisplacedTriangle, 1> {
public:
  MovingDisplacedMeshPrimitive(DisplacedMeshInstance *instance, int interval)
      : DisplacedMeshPrimitive(instance, interval) {}
};

} // namespace LUtils
