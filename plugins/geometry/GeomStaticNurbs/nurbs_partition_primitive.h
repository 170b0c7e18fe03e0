// StaticNurbsPartitionPrimitive: one leaf cell of a surface's compile-time
// partition, given to the core as an on-demand primitive that tessellates
// the cell into pooled triangles when a ray reaches its box; with the leaf
// callback that makes one per leaf and the triangle receiver of expansion.
#pragma once

#include "lumo/geometry/dynamic_primitive.h"
#include "lumo/shading/shade_data.h"
#include "lumo/shading/shadeable.h"
#include "plugins/geometry/base/nurbs/nurbs_corner_table.h"
#include "plugins/geometry/base/nurbs/tess_callbacks.h"
#include "plugins/geometry/base/ondemand/child_list.h"
#include "plugins/geometry/base/ondemand/static_triangle.h"

namespace LUtils {

class NurbsSurfaceData;
class NurbsSurfaceEvaluator;
class PartitionNode;
class RayServerInterface;
class StaticNurbsInstance;

// Made by the compile and freed by its instance's clearGeometry, after the
// core collapsed it. Expand and collapse run on one render thread at a time
// for this primitive (the instance's lock keeps expansions of one surface
// apart); hit fills run on any render thread while it is expanded and only
// read. The compile reserves the face indices of every cell, in cell order,
// from the count of its tessellation: every expansion gives the same
// triangles with the same indices, whichever thread and whichever cell of
// the scene a ray reaches first, and an expansion takes no id of its own.
class StaticNurbsPartitionPrimitive final : public StaticPrimitive,
                                            public BSDFShadeable,
                                            public LumoSDK::LumoShadeData,
                                            public LumoSDK::MappedSurface,
                                            public LumoSDK::DefaultLumoShadeData {
public:
  StaticNurbsPartitionPrimitive(PartitionNode *cell, StaticNurbsInstance *instance);
  // Gives back triangles the core left expanded.
  ~StaticNurbsPartitionPrimitive() override;
  StaticNurbsPartitionPrimitive(const StaticNurbsPartitionPrimitive &) = delete;
  StaticNurbsPartitionPrimitive &operator=(const StaticNurbsPartitionPrimitive &) = delete;

  int isDynamic() override { return 1; }
  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;
  void getBBox(StaticBox &out) override { out = bbox; }
  int canSplitBBox() override { return 1; }
  // Not clamped: a position outside the box gives an inverted half.
  void splitBBox(int axis, float position, StaticBox &first, StaticBox &second) override;
  // The cell's triangles, tessellated under the instance's lock with the
  // evaluator of threadIndex and registered newest first, face k with index
  // firstFaceIndex + k; the bytes are kBytesPerTriangle each. 0 without an
  // evaluator for the thread, or when already expanded. A tessellation
  // that does not give the faceCount reserved takes a block of its own from
  // the raycaster, so that its indices are never another cell's.
  unsigned expand(DynamicRaycaster *raycaster, int threadIndex) override;
  // Unregisters and frees the triangles and the corner table; exactly what
  // the expansion reported.
  unsigned collapse(DynamicRaycaster *raycaster, int threadIndex) override;

  // The shade-data part, the BSDF part and the mapped surface; null
  // otherwise. Shading and samplers are the instance's.
  PluginInterface *newInterface(uint64_t id) override;
  void shade(LumoContext &rc) override;
  BSDFSampler *newBSDF(LumoContext &rc, int flags) override;
  void deleteBSDF(LumoContext &rc, BSDFSampler *sampler) override;
  Transform &getMapping(Transform &out, const LumoContext &rc, int channel) override;
  int getRenderID(int) override;
  int queryMaterialInt(int arg) override;
  int isVisible(int) override;
  // The instance's object id names the hit's object for the id and matte
  // channels, as on the static forms' triangles.
  int getObjectID(int arg) override;
  int hasIDs(const LumoContext &) override { return 1; }

  PartitionNode *cell;
  StaticNurbsInstance *instance;
  StaticBox bbox;
  ChildList<StaticTriangle> triangles;
  // The cell's block of face indices and its size.
  int firstFaceIndex = -1;
  int faceCount = 0;
  NurbsCornerTable cornerUV;
};

// The triangles of one cell's expansion: pooled triangles on the primitive's
// list, stored (b, a, c) with their corner parameters in the same order.
class EmitTriCallback : public TriCallback {
public:
  EmitTriCallback(const NurbsSurfaceData *surface, NurbsSurfaceEvaluator *evaluator,
                  StaticNurbsPartitionPrimitive *primitive, int firstFaceIndex)
      : surface(surface), evaluator(evaluator), primitive(primitive), firstFaceIndex(firstFaceIndex) {}
  void emitTriangle(const Point2d &a, const Point2d &b, const Point2d &c) override;

  const NurbsSurfaceData *surface;
  NurbsSurfaceEvaluator *evaluator;
  StaticNurbsPartitionPrimitive *primitive;
  int firstFaceIndex;
  int count = 0;
};

// One cell primitive per leaf, registered with the ray server and kept in
// the instance's list; the ray server's next indices after the cell's own
// are its faces'.
class PartitionSaverCallback : public PartitionCallback {
public:
  PartitionSaverCallback(RayServerInterface *rayServer, StaticNurbsInstance *instance)
      : rayServer(rayServer), instance(instance) {}
  void processCell(PartitionNode &cell) override;

  RayServerInterface *rayServer;
  StaticNurbsInstance *instance;
  int cellCount = 0;
};

} // namespace LUtils
