// The on-demand cell primitive: its box, expansion into pooled triangles,
// collapse, and the hit records of its triangles.
#include "plugins/geometry/GeomStaticNurbs/nurbs_partition_primitive.h"

#include <algorithm>
#include <mutex>

#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_server.h"
#include "plugins/geometry/GeomStaticNurbs/geom_static_nurbs.h"
#include "plugins/geometry/GeomStaticNurbs/static_nurbs_instance.h"
#include "plugins/geometry/base/mesh_hit_fill.h"
#include "plugins/geometry/base/nurbs/nurbs_partition.h"

namespace LUtils {

StaticNurbsPartitionPrimitive::StaticNurbsPartitionPrimitive(PartitionNode *cell, StaticNurbsInstance *instance)
    : cell(cell), instance(instance) {
  bbox.min = Vector(1e20f, 1e20f, 1e20f);
  bbox.max = Vector(-1e20f, -1e20f, -1e20f);
  // The patch lies inside the hull of its control points.
  for (const auto &row : cell->surface.cvs)
    for (const HomogeneousPoint &p : row) {
      const Vector e = dehomogenize(p);
      bbox.min = Vector(std::min(bbox.min.x, e.x), std::min(bbox.min.y, e.y), std::min(bbox.min.z, e.z));
      bbox.max = Vector(std::max(bbox.max.x, e.x), std::max(bbox.max.y, e.y), std::max(bbox.max.z, e.z));
    }
}

StaticNurbsPartitionPrimitive::~StaticNurbsPartitionPrimitive() { freeChildren(triangles); }

void StaticNurbsPartitionPrimitive::splitBBox(int axis, float position, StaticBox &first, StaticBox &second) {
  first = bbox;
  second = bbox;
  if (axis < 0 || axis > 2) return;
  first.max[axis] = position;
  second.min[axis] = position;
}

unsigned StaticNurbsPartitionPrimitive::expand(DynamicRaycaster *raycaster, int threadIndex) {
  // Expanded already: nothing more is taken, so the core's ledger, which
  // gets back at collapse what the expansions reported, stays balanced.
  if (!triangles.empty()) return 0;
  NurbsSurfaceEvaluator *evaluator = instance->evaluatorOf(threadIndex);
  if (!evaluator || !raycaster) return 0;
  {
    // The tessellation adds and removes temporary nodes anywhere in the
    // surface's tree (neighbours included) and sets its one triangle
    // receiver: one expansion per surface at a time.
    std::lock_guard<std::mutex> hold(instance->expandLock);
    NurbsPartition &partition = *cell->partition;
    EmitTriCallback emitter(&partition.rootSurface(), evaluator, this, firstFaceIndex);
    partition.setTriCallback(emitter);
    partition.tessellateCell(*cell);
    partition.triCallback = nullptr;
    if (emitter.count != faceCount) {
      const int first = raycaster->takeIndices(emitter.count);
      for (StaticTriangle *t = triangles.head; t; t = t->next) t->id += first - firstFaceIndex;
      firstFaceIndex = first;
      faceCount = emitter.count;
    }
  }
  unsigned n = 0;
  for (StaticTriangle *t = triangles.head; t; t = t->next, ++n) raycaster->addPrimitive(threadIndex, t, t->owner, t->id);
  instance->expandedTriangles.fetch_add(long(n));
  return n * StaticNurbsInstance::kBytesPerTriangle;
}

unsigned StaticNurbsPartitionPrimitive::collapse(DynamicRaycaster *raycaster, int threadIndex) {
  cornerUV.freeMem();
  unsigned n = 0;
  for (StaticTriangle *t = triangles.head; t; t = t->next, ++n)
    if (raycaster) raycaster->removePrimitive(threadIndex, t);
  freeChildren(triangles);
  return n * StaticNurbsInstance::kBytesPerTriangle;
}

void EmitTriCallback::emitTriangle(const Point2d &a, const Point2d &b, const Point2d &c) {
  const Point2d *order[3] = {&b, &a, &c};
  StaticTriangle *t = addChild(primitive->triangles, static_cast<GeometryGenerator *>(primitive), firstFaceIndex + count);
  double u[3], v[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = order[k]->y;
    v[k] = order[k]->x;
    t->v[k] = dehomogenizeChecked(evaluator->evalPoint(u[k], v[k]));
  }
  primitive->cornerUV.append(u, v);
  ++count;
}

void PartitionSaverCallback::processCell(PartitionNode &cell) {
  ++cellCount;
  auto *primitive = new StaticNurbsPartitionPrimitive(&cell, instance);
  instance->cells.push_back(primitive);
  rayServer->addPrimitive(primitive, nullptr, rayServer->nextTag());
  // Reserved here, on the compile thread, rather than when a ray first
  // reaches the cell: indices drawn then would follow the order in which
  // the render threads happen to reach the cells.
  primitive->faceCount = cell.partition->countCellTriangles(cell);
  primitive->firstFaceIndex = rayServer->reserveTags(primitive->faceCount);
}

int StaticNurbsPartitionPrimitive::fillHit(const RayHit &ray, IntersectionData &hit) {
  const NurbsHitSource src{this, this, instance->volume, &cornerUV, firstFaceIndex};
  return instance->fillNurbsHit(src, rayValuesOf(ray), ray.threadIndex, hit);
}

int StaticNurbsPartitionPrimitive::fillHitBundle(const RayBundle &rays, IntersectionData &hit) {
  const NurbsHitSource src{this, this, instance->volume, &cornerUV, firstFaceIndex};
  return instance->fillNurbsHit(src, rayValuesOf(rays), rays.threadIndex, hit);
}

PluginInterface *StaticNurbsPartitionPrimitive::newInterface(uint64_t id) {
  if (id == EXT_DEFAULT_LUMO_SHADE_DATA) return static_cast<LumoSDK::DefaultLumoShadeData *>(this);
  if (id == EXT_BSDF) return static_cast<BSDFInterface *>(this);
  if (id == EXT_MAPPED_SURFACE) return static_cast<LumoSDK::MappedSurface *>(this);
  return nullptr;
}

void StaticNurbsPartitionPrimitive::shade(LumoContext &rc) { instance->shade(rc); }

BSDFSampler *StaticNurbsPartitionPrimitive::newBSDF(LumoContext &rc, int flags) { return instance->newBSDF(rc, flags); }

void StaticNurbsPartitionPrimitive::deleteBSDF(LumoContext &rc, BSDFSampler *sampler) {
  instance->deleteBSDF(rc, sampler);
}

Transform &StaticNurbsPartitionPrimitive::getMapping(Transform &out, const LumoContext &rc, int) {
  return instance->nurbsMapping(out, rc, cornerUV);
}

int StaticNurbsPartitionPrimitive::getRenderID(int) { return instance->instanceIndex; }
int StaticNurbsPartitionPrimitive::queryMaterialInt(int arg) { return instance->queryMaterialInt(arg); }
int StaticNurbsPartitionPrimitive::isVisible(int arg) { return instance->isVisible(arg); }
int StaticNurbsPartitionPrimitive::getObjectID(int arg) { return instance->getObjectID(arg); }

} // namespace LUtils
