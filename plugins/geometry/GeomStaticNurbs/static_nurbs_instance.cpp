// StaticNurbsInstance: building the world-space surface, the three compile
// forms, and the hit records and mapping of its triangles.
#include "plugins/geometry/GeomStaticNurbs/static_nurbs_instance.h"

#include <algorithm>

#include "lumo/frame_data.h"
#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/render_services.h"
#include "lumo/lumo_context.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/geometry/GeomStaticNurbs/geom_static_nurbs.h"
#include "plugins/geometry/GeomStaticNurbs/nurbs_partition_primitive.h"
#include "plugins/geometry/base/mesh_hit_fill.h"
#include "plugins/geometry/base/nurbs/nurbs_hit_math.h"
#include "plugins/geometry/base/nurbs/regular_grid.h"
#include "plugins/geometry/base/ondemand/static_triangle.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

// A pooled triangle and the three (u, v) corners that travel with it.
const unsigned StaticNurbsInstance::kBytesPerTriangle =
    unsigned(sizeof(StaticTriangle) + NurbsCornerTable::kBytesPerTriangle);

namespace {

// Writes corner k to elements 3k to 3k + 2 as x, y, z, the flat form addTriangle takes; the y of
// the second point lands in corners[4].
void toCorners(const Vector p[3], float corners[9]) {
  for (int k = 0; k < 3; ++k) {
    corners[3 * k] = p[k].x;
    corners[3 * k + 1] = p[k].y;
    corners[3 * k + 2] = p[k].z;
  }
}

// The regular grid's triangles to the ray server, with their corners.
class GridToStaticGeometry : public GridTriCallback {
public:
  GridToStaticGeometry(StaticNurbsInstance *instance, RayServerInterface *rayServer, NurbsSurfaceEvaluator *evaluator)
      : instance(instance), rayServer(rayServer), evaluator(evaluator) {}
  // The hit fill finds a face's corners by its index minus firstFaceIndex, so append must run once
  // per triangle and in index order. A triangle skipped here would shift the parameters of those
  // after it.
  void gridTriangle(int index, const double u[3], const double v[3]) override {
    Vector p[3];
    for (int k = 0; k < 3; ++k) p[k] = dehomogenizeChecked(evaluator->evalPoint(u[k], v[k]));
    float corners[9];
    toCorners(p, corners);
    rayServer->addTriangle(static_cast<GeometryGenerator *>(instance), instance->firstFaceIndex + index, corners);
    instance->cornerUV.append(u, v);
  }

  StaticNurbsInstance *instance;
  RayServerInterface *rayServer;
  NurbsSurfaceEvaluator *evaluator;
};

} // namespace

// The triangles of the static emission: stored (b, a, c), so that they run
// counter-clockwise in (u, v) like the regular grid's.
class StaticTriangleEmitterCallback : public TriCallback {
public:
  StaticTriangleEmitterCallback(NurbsSurfaceEvaluator *evaluator, RayServerInterface *rayServer,
                                StaticNurbsInstance *instance, int firstFaceIndex)
      : evaluator(evaluator), rayServer(rayServer), instance(instance), firstFaceIndex(firstFaceIndex) {}
  // The partition's points hold v in x and u in y, hence the swap. Positions and parameters go
  // through the same order array, because a hit's weights are applied to the stored parameters and
  // must refer to the same corners. count numbers the face and keeps step with the corner table.
  void emitTriangle(const Point2d &a, const Point2d &b, const Point2d &c) override {
    const Point2d *order[3] = {&b, &a, &c};
    Vector p[3];
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
      u[k] = order[k]->y;
      v[k] = order[k]->x;
      p[k] = dehomogenizeChecked(evaluator->evalPoint(u[k], v[k]));
    }
    float corners[9];
    toCorners(p, corners);
    rayServer->addTriangle(instance ? static_cast<GeometryGenerator *>(instance) : nullptr, firstFaceIndex + count,
                           corners);
    if (instance) instance->cornerUV.append(u, v);
    ++count;
  }

  NurbsSurfaceEvaluator *evaluator;
  RayServerInterface *rayServer;
  StaticNurbsInstance *instance;
  int firstFaceIndex;
  int count = 0;
};

// Each leaf of the static emission tessellated at once into the emitter.
class PartitionToStaticGeometryCallback : public PartitionCallback {
public:
  // The receiver has to be set before enumLeaves runs, as processCell passes on nothing but the
  // cell. The emitter is borrowed and must outlive the enumeration.
  PartitionToStaticGeometryCallback(NurbsPartition *partition, TriCallback *emitter) : partition(partition) {
    partition->setTriCallback(*emitter);
  }
  void processCell(PartitionNode &cell) override { partition->tessellateCell(cell); }

  NurbsPartition *partition;
};

// A partition exists from construction on, since rootSurface() dereferences it without a check.
StaticNurbsInstance::StaticNurbsInstance(GeomStaticNURBS *source, MaterialInterface *material, BSDFInterface *bsdf,
                                         int instanceIndex, int threadCount, VolumetricInterface *volume,
                                         Table<LightInterface *> *lights, int objectID)
    : NodeShadeable(material, bsdf), source(source), volume(volume), lights(lights), instanceIndex(instanceIndex),
      objectID(objectID), threadCount(threadCount), partition(new NurbsPartition) {}

StaticNurbsInstance::~StaticNurbsInstance() { releaseGeometry(); }

// Each part is a different base subobject, so the cast picks the address the caller will use; a
// bare this would not convert to one PluginInterface. The light list is answered here but not by
// the cell primitives.
PluginInterface *StaticNurbsInstance::newInterface(uint64_t id) {
  if (id == EXT_DEFAULT_LUMO_SHADE_DATA) return static_cast<LumoSDK::DefaultLumoShadeData *>(this);
  if (id == EXT_BSDF) return static_cast<BSDFInterface *>(this);
  if (id == EXT_MAPPED_SURFACE) return static_cast<LumoSDK::MappedSurface *>(this);
  if (id == EXT_LIGHT_LIST) return static_cast<LumoSDK::LightListInterface *>(this);
  return nullptr;
}

// The cell primitives point at nodes of the partition tree, so they go before the tree does.
// Afterwards partition is null and rootSurface() must not be called until a compile makes a new
// one. The evaluators stay until buildSurface replaces them.
void StaticNurbsInstance::releaseGeometry() {
  for (StaticNurbsPartitionPrimitive *p : cells) delete p;
  cells.clear();
  partition.reset();
  cornerUV.freeMem();
}

int StaticNurbsInstance::clearGeometry(LumoRenderer *) {
  releaseGeometry();
  return 0;
}

// Only the first transform is used; the times and the count are ignored, so the surface does not
// move within a frame. The order is fixed: the transform is needed by buildSurface, which fills
// the root surface and makes the evaluators that all three forms rely on. An early return leaves
// the instance without triangles or cells.
void StaticNurbsInstance::compileGeometry(LumoRenderer *renderer, const Transform *transforms, const double *, int) {
  // A compile after clearGeometry starts from an empty partition again.
  releaseGeometry();
  partition.reset(new NurbsPartition);
  pixelEvaluator.reset();
  trimsEvaluator.reset();
  firstFaceIndex = 0;
  transform = transforms ? transforms[0] : Transform(1);
  const Matrix &m = transform.m;
  const double c0[3] = {m.f[0].x, m.f[0].y, m.f[0].z}, c1[3] = {m.f[1].x, m.f[1].y, m.f[1].z},
               c2[3] = {m.f[2].x, m.f[2].y, m.f[2].z};
  // The determinant is the cross product of the first two columns dotted with the third. A scale
  // of (-1, 1, 1) gives -1 and counts as mirrored; (-1, -1, 1) gives 1 and does not.
  const double det = (c0[1] * c1[2] - c0[2] * c1[1]) * c2[0] + (c0[2] * c1[0] - c0[0] * c1[2]) * c2[1] +
                     (c0[0] * c1[1] - c0[1] * c1[0]) * c2[2];
  mirrored = det < 0.0;
  if (!source || !buildSurface(renderer)) return;

  double vMin, vMax, uMin, uMax;
  rootSurface().getDomain(vMin, vMax, uMin, uMax);
  // These map the domain to 0..1 for nurbsMapping: with uMin 2 and uMax 6, uScale is 0.25 and u =
  // 5 becomes 0.75. An empty range keeps start 0 and scale 1, which avoids dividing by zero.
  vStart = vMin != vMax ? float(vMin) : 0.0f;
  vScale = vMin != vMax ? float(1.0 / (vMax - vMin)) : 1.0f;
  uStart = uMin != uMax ? float(uMin) : 0.0f;
  uScale = uMin != uMax ? float(1.0 / (uMax - uMin)) : 1.0f;
  id = instanceIndex;

  RayServerInterface *rs = getRayServer(renderer);
  if (!rs) return;
  // The grid form returns before partition->init, the one place the trims are handed over, so a
  // regular grid is drawn untrimmed.
  if (source->regularSubdiv) {
    buildRegularGrid(rs);
    return;
  }
  LumoFrameData *frame = renderer ? renderer->getFrameData() : nullptr;
  pixelEvaluator.reset(new ProjectedPixelLengthEvaluator(frame));
  trimsEvaluator.reset(new TrimsFlatnessEvaluator(&partition->rootSurface(), &evaluators[0], pixelEvaluator.get()));
  // Any nonzero result ends the compile without geometry, but only 1 is reported as invalid trims.
  const int r = partition->init(source->maxSubdivDepth, double(source->flatnessCoef), source->trims, *pixelEvaluator,
                                *trimsEvaluator);
  if (r != 0) {
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    if (r == 1 && sd && sd->progress)
      sd->progress->msgWarning("NURBS plugin %s has invalid trims. It will be excluded from rendering.\n",
                               source->getName() ? source->getName() : "");
    return;
  }
  if (source->generateStatic) {
    emitStatic(rs);
    return;
  }
  // Here the triangles belong to the cell primitives, each with its own corner table and face
  // block; the instance's cornerUV stays empty. The partition must live on, because later
  // expansions tessellate its nodes.
  PartitionSaverCallback saver(rs, this);
  partition->enumLeaves(saver);
}

bool StaticNurbsInstance::buildSurface(LumoRenderer *renderer) {
  LumoFrameData *frame = renderer ? renderer->getFrameData() : nullptr;
  source->readParams(frame ? frame->t : 0.0);
  const int rows = int(source->cvs.size());
  // The first row sets the column count for all rows, so every row of cvs and of weights needs at
  // least that many entries.
  const int cols = rows > 0 ? int(source->cvs[0].size()) : 0;
  if (rows == 0 || cols == 0) return false;
  NurbsSurfaceData &s = partition->rootSurface();
  s.allocate(source->uDegree, source->vDegree, rows, cols, source->uDirectionType != 0,
             source->vDirectionType != 0);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      // The net holds points already multiplied by their weight, so they are divided before the
      // transform and multiplied again after it. With weight 2, (4, 2, 0) is the point (2, 1, 0);
      // moved by 1 in x it is (3, 1, 0) and is stored as (6, 2, 0) with weight 2. Moving (4, 2, 0)
      // directly would shift the point by only half. A zero weight counts as 1.
      double w = source->weights[size_t(i)][size_t(j)];
      if (w == 0.0) w = 1.0;
      const float fw = float(w);
      const Vector &c = source->cvs[size_t(i)][size_t(j)];
      const Vector e(c.x / fw, c.y / fw, c.z / fw);
      const Vector p = transform.transformPoint(e);
      s.cvs[size_t(i)][size_t(j)] = HomogeneousPoint(double(p.x) * w, double(p.y) * w, double(p.z) * w, w);
    }
  for (size_t k = 0; k < source->uKnots.size(); ++k)
    if (checkOrReport(int(k) <= s.lastUKnot, "")) s.uKnots[k] = source->uKnots[k];
  for (size_t k = 0; k < source->vKnots.size() && int(k) <= s.lastVKnot; ++k) s.vKnots[k] = source->vKnots[k];
  // Clamping works on the copied points and knots, so it follows both loops, and it precedes the
  // evaluators' init and the domain query in compileGeometry. Only direction type 1 is clamped,
  // while allocate is told of any nonzero type.
  if (source->uDirectionType == 1) clampSurfaceU(s);
  if (source->vDirectionType == 1) clampSurfaceV(s);
  // The plug-in checked the merged knots; a clamp that left nothing to
  // evaluate still gives no geometry rather than reads outside the net.
  if (!s.isEvaluable()) return false;

  // Sized here rather than when the instance was made: an instance made
  // before the plug-in's first render begin knows no thread count yet.
  LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
  // The 1 guarantees evaluators[0], which the compile itself uses. With counts of 0, 8 and 4 there
  // are eight evaluators, for threads 0 to 7.
  evaluatorCount = std::max({1, threadCount, sd ? sd->threadCount : 0, source->numThreads});
  evaluators.reset(new NurbsSurfaceEvaluator[size_t(evaluatorCount)]);
  for (int i = 0; i < evaluatorCount; ++i) evaluators[size_t(i)].init(s);
  return true;
}

void StaticNurbsInstance::buildRegularGrid(RayServerInterface *rayServer) {
  const int uSteps = source->regularUSteps, vSteps = source->regularVSteps;
  if (uSteps <= 0 || vSteps <= 0) return;
  double vMin, vMax, uMin, uMax;
  rootSurface().getDomain(vMin, vMax, uMin, uMax);
  // Two triangles per grid cell: 10 by 4 steps reserve 80 indices. The block is taken first
  // because the triangles are numbered from its start.
  firstFaceIndex = rayServer->reserveTags(2 * uSteps * vSteps);
  GridToStaticGeometry grid(this, rayServer, &evaluators[0]);
  regularGridTriangles(uMin, uMax, vMin, vMax, uSteps, vSteps, grid);
}

void StaticNurbsInstance::emitStatic(RayServerInterface *rayServer) {
  // Reserving zero indices gives the start of the numbering without taking any. If the start is
  // 100 and 40 triangles follow, they use 100 to 139, and the later call reserves those 40.
  firstFaceIndex = rayServer->reserveTags(0);
  StaticTriangleEmitterCallback emitter(&evaluators[0], rayServer, this, firstFaceIndex);
  PartitionToStaticGeometryCallback cb(partition.get(), &emitter);
  partition->enumLeaves(cb);
  // Taken only now that the count is known; nothing drew indices meanwhile.
  rayServer->reserveTags(emitter.count);
}

int StaticNurbsInstance::isVisible(int) { return source ? source->primary_visibility : 1; }

// Callers must handle null: a cell's expand then adds nothing, and fillNurbsHit leaves the
// tangents zero.
NurbsSurfaceEvaluator *StaticNurbsInstance::evaluatorOf(int thread) const {
  if (!evaluators || thread < 0 || thread >= evaluatorCount) return nullptr;
  return &evaluators[size_t(thread)];
}

int StaticNurbsInstance::fillNurbsHit(const NurbsHitSource &src, const RayValues &r, int thread,
                                      IntersectionData &hit) {
  hit.primitive = r.prim;
  hit.shadeData = src.shadeable;
  hit.shadeInstance = nullptr;
  hit.lumoShadeData = src.shadeData;
  hit.volume = src.volume;
  hit.zero = 0;
  hit.primitiveIndex = r.hitID;
  hit.distance = r.dist;
  hit.point = r.origin + r.dir * float(r.dist);
  // Turns the global index into a row of the source's corner table: hit 137 with a first index of
  // 100 is face 37. The source must therefore pair the table with the first index it was filled
  // under.
  const int face = r.hitID - src.firstFaceIndex;
  hit.faceIndex = face;
  hit.hitTag = makeFaceTag(r.hitID, face);
  for (int k = 0; k < 3; ++k) hit.weights[k] = r.w[k];
  // Flipped normals and a mirroring transform each reverse the sign, so together they cancel.
  float s = source && source->flipNormals ? -1.0f : 1.0f;
  if (mirrored) s = -s;
  hit.gnormal = r.geomNormal * s;
  double u = 0.0, v = 0.0;
  NurbsSurfaceEvaluator *eval = evaluatorOf(thread);
  Vector n(0.0f, 0.0f, 0.0f), dPdu(0.0f, 0.0f, 0.0f), dPdv(0.0f, 0.0f, 0.0f);
  // If there is no evaluator, no table or no parameters for the face, n and both tangents stay
  // zero, and hitShadingNormal has only the geometric normal to go by.
  if (eval && src.corners && src.corners->parameterAt(face, r.w, u, v)) eval->evalNormal(u, v, n, dPdu, dPdv);
  hit.normal = hitShadingNormal(n, hit.gnormal, s);
  hit.dPdu = dPdu;
  hit.dPdv = dPdv;
  return 1;
}

// The surface's own triangles carry no volume; only its cell primitives
// hand the instance's volume on.
int StaticNurbsInstance::fillHit(const RayHit &ray, IntersectionData &hit) {
  const NurbsHitSource src{this, this, nullptr, &cornerUV, firstFaceIndex};
  return fillNurbsHit(src, rayValuesOf(ray), ray.threadIndex, hit);
}

int StaticNurbsInstance::fillHitBundle(const RayBundle &rays, IntersectionData &hit) {
  const NurbsHitSource src{this, this, nullptr, &cornerUV, firstFaceIndex};
  return fillNurbsHit(src, rayValuesOf(rays), rays.threadIndex, hit);
}

// Needs a hit already filled by fillNurbsHit, whose face index, weights, tangents and normal it
// reads. The table must be the one that hit was filled from, which is why cell primitives pass
// their own.
Transform &StaticNurbsInstance::nurbsMapping(Transform &out, const LumoContext &rc, const NurbsCornerTable &table) const {
  double u = 0.0, v = 0.0;
  table.parameterAt(rc.hit.faceIndex, rc.hit.weights, u, v);
  out.offs = Vector((float(u) - uStart) * uScale, (float(v) - vStart) * vScale, 0.0f);
  float rows[3][3];
  nurbsMappingMatrix(rc.hit.dPdu, rc.hit.dPdv, rc.hit.normal, double(uScale), double(vScale), rows);
  // Stored by columns: row r of the matrix is component r of each column.
  for (int c = 0; c < 3; ++c) out.m.f[c] = Vector(rows[0][c], rows[1][c], rows[2][c]);
  return out;
}

Transform &StaticNurbsInstance::getMapping(Transform &out, const LumoContext &rc, int) {
  return nurbsMapping(out, rc, cornerUV);
}

} // namespace LUtils
