// StaticNurbsInstance: one placement of a GeomStaticNURBS. Its compile turns
// the plug-in's net into a world-space surface and gives it to the core as a
// regular grid, as static triangles of the trimmed adaptive partition, or as
// one on-demand cell primitive per partition leaf; its hit fill shades every
// triangle with the exact surface normal and tangents under the hit, and its
// shading is the node's material, or else the node's BSDF.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "lumo/geometry/geometry_generator.h"
#include "lumo/geometry/static_geom_source.h"
#include "lumo/shading/shade_data.h"
#include "lumo/shading/shadeable.h"
#include "plugins/geometry/base/nurbs/flatness_evaluator.h"
#include "plugins/geometry/base/nurbs/nurbs_corner_table.h"
#include "plugins/geometry/base/nurbs/nurbs_partition.h"
#include "plugins/geometry/base/nurbs/nurbs_surface_evaluator.h"
#include "plugins/sdk/node_shadeable.h"

namespace LUtils {

class GeomStaticNURBS;
class RayServerInterface;
class StaticNurbsPartitionPrimitive;
struct RayValues;

// Where a hit's shading answers and corner parameters come from: the
// instance itself for its static triangles, a cell primitive for the
// triangles of its expansion.
struct NurbsHitSource {
  Shadeable *shadeable;
  LumoSDK::LumoShadeData *shadeData;
  void *volume;
  const NurbsCornerTable *corners;
  int firstFaceIndex;
};

// Compile and clearGeometry run on the compile thread. Hit fills and mapping
// run on every render thread at once and only read, each evaluating with the
// evaluator of its ray's thread. Cell expansions (from any render thread)
// take expandLock around the tessellation, which changes the shared
// partition tree. The placement values are borrowed.
class StaticNurbsInstance final : public LumoStaticGeometry,
                                  public LumoSDK::NodeShadeable,
                                  public GeometryGenerator,
                                  public LumoSDK::LumoShadeData,
                                  public LumoSDK::MappedSurface,
                                  public LumoSDK::DefaultLumoShadeData,
                                  public LumoSDK::LightListInterface {
public:
  StaticNurbsInstance(GeomStaticNURBS *source, MaterialInterface *material, BSDFInterface *bsdf, int instanceIndex,
                      int threadCount, VolumetricInterface *volume, Table<LightInterface *> *lights, int objectID);
  ~StaticNurbsInstance() override;
  StaticNurbsInstance(const StaticNurbsInstance &) = delete;
  StaticNurbsInstance &operator=(const StaticNurbsInstance &) = delete;

  // The shade-data part, the BSDF part, the mapped surface and the light
  // list; null for every other id.
  PluginInterface *newInterface(uint64_t id) override;

  void compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *times, int count) override;
  // Deletes the partition tree and the cell primitives (the core has
  // collapsed them all by now).
  int clearGeometry(LumoRenderer *renderer) override;

  int fillHitBundle(const RayBundle &rays, IntersectionData &hit) override;
  int fillHit(const RayHit &ray, IntersectionData &hit) override;

  Transform &getMapping(Transform &out, const LumoContext &rc, int channel) override;

  int getRenderID(int) override { return instanceIndex; }
  int queryMaterialInt(int arg) override { return materialInt(arg); }
  int isVisible(int) override;
  int getObjectID(int) override { return objectID; }
  // The object id names the hit's object for the id and matte channels.
  int hasIDs(const LumoContext &) override { return 1; }

  Table<LightInterface *> *getLightList() override { return lights; }

  // The shared parts of both hit fills and of both mappings.
  int fillNurbsHit(const NurbsHitSource &src, const RayValues &r, int thread, IntersectionData &hit);
  Transform &nurbsMapping(Transform &out, const LumoContext &rc, const NurbsCornerTable &table) const;
  // The evaluator of a render thread; null for a thread index the compile
  // did not prepare one for.
  NurbsSurfaceEvaluator *evaluatorOf(int thread) const;
  const NurbsSurfaceData &rootSurface() const { return partition->rootSurface(); }

  // Bytes an expansion reports per triangle and its collapse gives back.
  static const unsigned kBytesPerTriangle;

  GeomStaticNURBS *source;
  VolumetricInterface *volume;
  Transform transform{1};
  Table<LightInterface *> *lights;
  int instanceIndex;
  int objectID;
  int threadCount;
  std::unique_ptr<NurbsPartition> partition;
  int firstFaceIndex = 0;
  NurbsCornerTable cornerUV;
  float uStart = 0.0f, uScale = 1.0f, vStart = 0.0f, vScale = 1.0f;
  std::unique_ptr<NurbsSurfaceEvaluator[]> evaluators;
  int evaluatorCount = 0;
  bool mirrored = false;
  std::atomic<long> expandedTriangles{0};
  std::unique_ptr<ProjectedPixelLengthEvaluator> pixelEvaluator;
  std::unique_ptr<TrimsFlatnessEvaluator> trimsEvaluator;
  // Held by cell expansions around the tessellation of their cell.
  std::mutex expandLock;
  // The cell primitives of the on-demand form, freed at clearGeometry.
  std::vector<StaticNurbsPartitionPrimitive *> cells;

private:
  // The world-space surface in the partition's root patch and the
  // evaluators; false when there is no surface to render.
  bool buildSurface(LumoRenderer *renderer);
  void buildRegularGrid(RayServerInterface *rayServer);
  void emitStatic(RayServerInterface *rayServer);
  void releaseGeometry();
};

} // namespace LUtils
