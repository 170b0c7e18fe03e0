// Shading answers of hits on a voxelized mesh.
#include "plugins/geometry/base/meshproxy/mesh_file_shade.h"

#include <cmath>
#include <cstring>

#include "plugins/geometry/base/meshvoxel/mesh_primitive_math.h"

namespace LUtils {

namespace {

const Vector kZero(0.0f, 0.0f, 0.0f);

// Below these the mapping's differences and frame count as degenerate.
constexpr double kMappingAreaEpsilon = 1e-12;
constexpr double kMappingEdgeEpsilon = 1e-6;
constexpr float kFrameNormalEpsilon = 1e-6f;

void weightsOf(const LumoContext &rc, float w[3]) {
  for (int i = 0; i < 3; i++) w[i] = rc.hit.weights[i];
}

// k = 1 and k = 2 give the two edges from corner 0; k = 0 would give the corner itself.
Vector edgeOf(const IntersectionData &hit, int k) {
  return Vector(hit.baseTriangle[3 * k], hit.baseTriangle[3 * k + 1], hit.baseTriangle[3 * k + 2]);
}

// v / |v| when |v| reaches the limit, else v as it is.
Vector unitAbove(const Vector &v, float limit) {
  // A zero or very short vector comes back undivided, so no division by zero can put NaN into the
  // result.
  const float l = v.length();
  return l >= limit ? v / l : v;
}

// The three mapping coordinates of the face's corners; false when the voxel
// lacks the channel, its face channel, or the entries the face names.
bool mappingCorners(const MeshVoxel &voxel, int channel, int face, Vector t[3]) {
  const MeshChannel *map = voxel.getChannel(MESH_CHANNEL_ID_MAPPING + channel);
  // The upper bound keeps the sum of base id and channel within 0xFFFF.
  if (!map || channel < 0 || channel > 0xFFFF - MESH_CHANNEL_ID_MAPPING) return false;
  uint32_t nv = 0, nf = 0;
  // Each entry is three 4-byte values, hence 12. The returned counts nv and nf bound the reads
  // below.
  const auto *uvw = static_cast<const float *>(voxel.channelData(map->channelId, 12, &nv));
  const auto *faces = static_cast<const int32_t *>(voxel.channelData(map->depChannelId, 12, &nf));
  if (!uvw || !faces || face < 0 || uint32_t(face) >= nf) return false;
  for (int c = 0; c < 3; c++) {
    // Mapping coordinates have their own index triple per face, found through depChannelId, so
    // these indices need not equal the face's vertex indices.
    const int32_t i = faces[3 * size_t(face) + size_t(c)];
    if (i < 0 || uint32_t(i) >= nv) return false;
    const float *p = uvw + 3 * size_t(i);
    t[c] = Vector(p[0], p[1], p[2]);
  }
  return true;
}

// e1 / d1 when d1 is not tiny, else e2 / d2, else zero.
Vector edgeDerivative(const Vector &e1, double d1, const Vector &e2, double d2) {
  // With d1 = 0 and d2 = 0.5 the result is e2 / 0.5, twice the second edge.
  if (std::fabs(d1) > kMappingEdgeEpsilon) return e1 / float(d1);
  if (std::fabs(d2) > kMappingEdgeEpsilon) return e2 / float(d2);
  return kZero;
}

// The products are formed in double, so that less is lost to cancellation when the two vectors are
// nearly parallel.
Vector crossDouble(const Vector &a, const Vector &b) {
  return Vector(float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
                float(double(a.x) * b.y - double(a.y) * b.x));
}

} // namespace

// Undoes the numbering first + voxel + interval * V. With first = 100, V = 4 and 3 intervals,
// index 109 has offset 9, which is voxel 1 of interval 2; index 112 is out of range. A static mesh
// counts as one interval.
bool MeshHitSource::locate(int primitiveIndex, MeshHitVoxel &out) const {
  const int first = moving ? (movingPrim ? movingPrim->firstId : -1) : (staticPrim ? staticPrim->firstId : -1);
  const int v = moving ? (movingPrim ? movingPrim->numVoxels : 0) : (staticPrim ? staticPrim->numVoxels : 0);
  const int intervals = moving ? (movingPrim ? movingPrim->numSamples - 1 : 0) : 1;
  if (first < 0 || v <= 0 || intervals < 1) return false;
  // 64-bit arithmetic keeps the difference, and the product below, from overflowing for any index
  // in the record.
  const int64_t offset = int64_t(primitiveIndex) - first;
  if (offset < 0 || offset >= int64_t(v) * intervals) return false;
  out.voxel = int(offset % v);
  out.interval = int(offset / v);
  return true;
}

// An index out of range or a null mesh leaves voxel null, so callers must test get() before use.
HeldMeshVoxel::HeldMeshVoxel(MeshInterface *m, int index) : mesh(m) {
  if (mesh && index >= 0 && index < mesh->getNumVoxels()) voxel = mesh->getVoxel(index, nullptr);
}

HeldMeshVoxel::~HeldMeshVoxel() {
  // Releases only what the constructor obtained, which requires the mesh to outlive this object.
  if (voxel) mesh->releaseVoxel(voxel, nullptr);
}

// --- MeshFileShadeData ------------------------------------------------------

PluginInterface *MeshFileShadeData::newInterface(uint64_t id) {
  if (id == EXT_MAPPED_SURFACE) return static_cast<LumoSDK::MappedSurface *>(this);
  if (id == EXT_SURFACE_INFO) return static_cast<LumoSDK::SurfaceInfoInterface *>(this);
  return LumoSDK::BaseShadeData::newInterface(id);
}

// Reads one of the three integers stored per face; which must be 0 to 2 and is not checked. Face 5
// with which = 2 reads info[17]. The value is copied out before held releases the voxel.
int MeshFileShadeData::faceInfo(const LumoContext &rc, int which) {
  MeshHitVoxel at;
  if (!source->locate(rc.hit.primitiveIndex, at)) return 0;
  HeldMeshVoxel held(source->mesh, at.voxel);
  if (!held.get()) return 0;
  uint32_t n = 0;
  const auto *info = static_cast<const int32_t *>(held.get()->channelData(MESH_CHANNEL_ID_FACE_INFO, 12, &n));
  const int face = rc.hit.faceIndex;
  if (!info || face < 0 || uint32_t(face) >= n) return 0;
  return info[3 * size_t(face) + size_t(which)];
}

int MeshFileShadeData::getSurfaceMtlID(const LumoContext &rc) { return faceInfo(rc, 2); }
int MeshFileShadeData::getSurfaceTag(const LumoContext &rc) { return faceInfo(rc, 0); }

Transform &MeshFileShadeData::getMapping(Transform &out, const LumoContext &rc, int channel) {
  // Set first, so that each early return below already leaves the documented fallback in out.
  out = Transform(Matrix(1), kZero);
  MeshHitVoxel at;
  if (!source->locate(rc.hit.primitiveIndex, at)) return out;
  Vector t[3];
  {
    // The inner scope gives the voxel back as soon as the corners are copied into t; the rest
    // needs only the hit record.
    HeldMeshVoxel held(source->mesh, at.voxel);
    if (!held.get() || !mappingCorners(*held.get(), channel, rc.hit.faceIndex, t)) return out;
  }
  const double du1 = double(t[1].x) - t[0].x, dv1 = double(t[1].y) - t[0].y;
  const double du2 = double(t[2].x) - t[0].x, dv2 = double(t[2].y) - t[0].y;
  // Determinant of the system e1 = du1 * dPdu + dv1 * dPdv, e2 = du2 * dPdu + dv2 * dPdv, solved
  // below by Cramer's rule. For uv corners (0,0), (2,0), (0,1), w is 2, dPdu is e1 / 2 and dPdv is
  // e2.
  const double w = du1 * dv2 - du2 * dv1;
  // The record's edges are world vectors already: the frame maps world
  // offsets without a further placement.
  const Vector e1 = edgeOf(rc.hit, 1), e2 = edgeOf(rc.hit, 2);
  Vector dPdu, dPdv;
  if (std::fabs(w) >= kMappingAreaEpsilon) {
    dPdu = (e1 * float(dv2) - e2 * float(dv1)) / float(w);
    dPdv = (e2 * float(du1) - e1 * float(du2)) / float(w);
  } else {
    // The uv triangle has no usable area, so each derivative comes from a single edge whose own u
    // or v difference is large enough, or is zero.
    dPdu = edgeDerivative(e1, du1, e2, du2);
    dPdv = edgeDerivative(e1, dv1, e2, dv2);
  }
  // The normal completes the frame to three axes, without which it could not be inverted.
  const Vector n = unitAbove(crossDouble(dPdu, dPdv), kFrameNormalEpsilon);
  const float *b = rc.hit.weights;
  const Vector uvw = t[0] * b[0] + t[1] * b[1] + t[2] * b[2];
  Matrix frame(dPdu, dPdv, n), inverse;
  // A singular frame yields zero derivatives, while the uvw point is still returned.
  if (!frame.invert(inverse)) inverse = Matrix(0);
  out = Transform(inverse, uvw);
  return out;
}

// --- MeshFileShadeInstance --------------------------------------------------

template <int k> Vector &MeshFileShadeInstance<k>::getObjectPoint(Vector &out, const LumoContext &rc) {
  // The static placement needs no voxel: the world hit point is taken back through the inverse
  // placement. The moving form instead interpolates the voxel's positions by the hit weights.
  if (k == 0) return out = this->instance->itm[0] * rc.hitPoint;
  MeshHitVoxel at;
  if (!source->locate(rc.hit.primitiveIndex, at)) return out = kZero;
  HeldMeshVoxel held(source->mesh, at.voxel);
  float w[3];
  weightsOf(rc, w);
  return out = held.get() ? meshPosition(*held.get(), rc.hit.faceIndex, w) : kZero;
}

template <int k> Vector &MeshFileShadeInstance<k>::getVelocity(Vector &out, const LumoContext &rc) {
  const LumoSDK::BaseInstance *in = this->instance;
  MeshHitVoxel at;
  if (!source->locate(rc.hit.primitiveIndex, at)) return out = kZero;
  Vector v, p;
  {
    // Velocity and position are both read under one hold, and the voxel is released before the
    // transforms are applied.
    HeldMeshVoxel held(source->mesh, at.voxel);
    if (!held.get()) return out = kZero;
    float w[3];
    weightsOf(rc, w);
    v = meshVelocity(*held.get(), rc.hit.faceIndex, w) * source->velocityMultiplier;
    p = meshPosition(*held.get(), rc.hit.faceIndex, w);
  }
  // With one sample the placement stands still, so only its matrix part acts on the mesh's own
  // velocity.
  if (in->numSamples < 2) return out = in->tm[0].m * v;
  // The hit voxel primitive's own interval, whatever the ray time.
  int j = k == 1 ? at.interval : 0;
  // Keeps j + 1 a valid sample index in the lines below.
  if (j > in->numSamples - 2) j = in->numSamples - 2;
  const double dt = in->times[j + 1] - in->times[j];
  // A zero time span cannot be divided by, so the placement at the interval's start is used alone.
  if (!(dt != 0.0)) return out = in->tm[j].m * v;
  // Combines both motions: the point moves by v * dt in object space while the placement goes from
  // tm[j] to tm[j + 1]. Under identity placements, v = (2,0,0) and dt = 0.5 move it by (1,0,0),
  // and dividing by dt returns (2,0,0).
  return out = (in->tm[j + 1] * (p + v * float(dt)) - in->tm[j] * p) / float(dt);
}

template <int k> Vector &MeshFileShadeInstance<k>::getPoint(Vector &out, const LumoContext &rc, int space) {
  // Space 1 is world space, where the static hit point is already known; other values select the
  // reference space.
  if (k == 0 && space == 1) return out = rc.hitPoint;
  Vector p;
  getObjectPoint(p, rc);
  // The moving form is placed by the first sample's transform, whatever the ray time.
  return out = (space == 1 ? this->instance->tm[0] : this->instance->refTM) * p;
}

template <int k> Vector &MeshFileShadeInstance<k>::getDirection(Vector &out, const LumoContext &rc, int space) {
  if (space == 1) return out = rc.unitDirection;
  // The matrix may scale, so the direction is brought back to unit length.
  return out = unitAbove(this->instance->refRelTM[0].m * rc.unitDirection, kFrameNormalEpsilon);
}

// Places a normal read from the voxel. Such a normal knows nothing of the side that was hit, so it
// is turned here for back-side hits; the static paths start from the context's normals and skip
// this function.
template <int k>
Vector MeshFileShadeInstance<k>::placedNormal(const LumoContext &rc, const Vector &n, int space) const {
  const Matrix &m = space == 1 ? this->instance->nm[0] : this->instance->refNM;
  Vector r = m * n;
  const float l = r.length();
  if (l > 1e-12f) r = r / l;
  return rc.backSide ? -r : r;
}

template <int k> Vector &MeshFileShadeInstance<k>::getNormal(Vector &out, const LumoContext &rc, int space) {
  if (k == 0) {
    if (space == 1) return out = rc.normal;
    return out = unitAbove(this->instance->refRelTM[0].m * rc.normal, kFrameNormalEpsilon);
  }
  MeshHitVoxel at;
  if (!source->locate(rc.hit.primitiveIndex, at)) return out = kZero;
  HeldMeshVoxel held(source->mesh, at.voxel);
  if (!held.get()) return out = kZero;
  float w[3];
  weightsOf(rc, w);
  // Only the moving form gets here; its smooth normal is interpolated from the voxel by the hit
  // weights.
  return out = placedNormal(rc, meshSmoothNormal(*held.get(), rc.hit.faceIndex, w), space);
}

template <int k> Vector &MeshFileShadeInstance<k>::getGeomNormal(Vector &out, const LumoContext &rc, int space) {
  if (k == 0) {
    if (space == 1) return out = rc.gnormal;
    return out = unitAbove(this->instance->refRelTM[0].m * rc.gnormal, kFrameNormalEpsilon);
  }
  MeshHitVoxel at;
  if (!source->locate(rc.hit.primitiveIndex, at)) return out = kZero;
  HeldMeshVoxel held(source->mesh, at.voxel);
  if (!held.get()) return out = kZero;
  // The face normal is the same over the whole face, so no weights are needed.
  return out = placedNormal(rc, meshFaceNormal(*held.get(), rc.hit.faceIndex), space);
}

// The member templates are defined in this source file and the header declares both instantiations
// extern, so they must be instantiated here for other files to link.
template class MeshFileShadeInstance<0>;
template class MeshFileShadeInstance<1>;

} // namespace LUtils
