// The on-demand primitives of a smoothed mesh: one for the whole mesh of a
// sample (static) or of a motion interval (moving), which expand into one
// smoothed patch per quad or triangle and fill the hit records of the surface.
#pragma once

#include <vector>

#include "lumo/geometry/dynamic_primitive.h"
#include "plugins/geometry/base/base_mesh_shade.h"
#include "plugins/geometry/base/displacement/base_displaced_mesh_shade.h"
#include "plugins/geometry/base/ondemand/smoothed_triangle.h"
#include "plugins/geometry/base/subdivision/smoothed_base_mesh.h"

namespace LUtils {

class SmoothedMeshInstance;
struct RayValues;

// Box: StaticBox or MovingBox; Patch: the patch class of that kind; k: 0
// static, 1 moving. Made and deleted by the instance on the compile thread.
// Expand and collapse run on one render thread at a time; hit fills run on
// any render thread while expanded and only read. Ids: the triangle patch of
// face f is firstId + f, the quad patch of hidden edge e firstId + numFaces +
// e; the first expand reserves numFaces + numEdges ids and later expands
// reuse them (ids of faces or edges without a patch stay unused), and every
// patch's children keep the ids of their first expand.
template <class Box, class Patch, int k> class SmoothedMeshPrimitive : public DynamicPrimitive<Box> {
public:
  SmoothedMeshPrimitive(SmoothedMeshInstance *instance, int interval);
  // Collapses first when the core left it expanded, through the raycaster
  // and thread of its last expand.
  ~SmoothedMeshPrimitive();
  SmoothedMeshPrimitive(const SmoothedMeshPrimitive &) = delete;
  SmoothedMeshPrimitive &operator=(const SmoothedMeshPrimitive &) = delete;

  int isDynamic() override { return 1; }
  int objectSize() override { return int(sizeof(*this)); }
  // The record of a hit on a leaf of one of the patches: face and weights of
  // the base face, the patch's shading normal, the leaf's geometric normal
  // (both turned outward for a mirrored placement) and the world-space base
  // face at the interval start.
  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;
  void getBBox(Box &out) override { out = box; }
  int canSplitBBox() override { return 1; }
  void splitBBox(int dim, float value, Box &left, Box &right) override;
  // The base mesh of the interval, segment counts per edge and one
  // registered patch per quad or triangle; the bytes of it all.
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  // Unregisters and frees the patches and the base mesh; exactly the bytes
  // the matching expand reported.
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;

  SmoothedMeshInstance *instance;
  Box box;
  SmoothedBaseMesh baseMesh;
  MeshInfo *mesh;
  // Moving: the next sample's data (sample i's own where the counts differ).
  MeshInfo *nextMesh;
  BaseMeshShadeData<k> shadeData;
  BaseDisplacedMeshShadeInstance<k> shadeInstance;
  Patch *patches = nullptr;
  int interval;
  int patchCount = 0;
  int firstId = -1;
  int reservedIds = 0;
  unsigned expandBytes = 0;
  std::vector<Vector> endPositions;
  // Each patch's child id base, kept across collapses (the patches are made
  // again at every expand, in the same order) so that its children keep
  // their ids; -1 before the patch's first expand.
  std::vector<int> patchChildIds;
  float t0 = 0.0f, t1 = 0.0f;

private:
  int fill(const RayValues &r, const Vector &faceWeights, int face, const Vector &normal, IntersectionData &hit);
  unsigned addPatch(bool quad, int index, const int *counts, int threadIndex, DynamicRaycaster *raycaster);
  DynamicRaycaster *expandedBy = nullptr;
  int expandThread = 0;
};

class StaticSmoothedMeshPrimitive final : public SmoothedMeshPrimitive<StaticBox, StaticSmoothedTriangle, 0> {
public:
  explicit StaticSmoothedMeshPrimitive(SmoothedMeshInstance *instance) : SmoothedMeshPrimitive(instance, 0) {}
};

class MovingSmoothedMeshPrimitive final : public SmoothedMeshPrimitive<MovingBox, MovingSmoothedTriangle, 1> {
public:
  MovingSmoothedMeshPrimitive(SmoothedMeshInstance *instance, int interval)
      : SmoothedMeshPrimitive(instance, interval) {}
};

} // namespace LUtils
