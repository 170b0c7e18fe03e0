// Placement matrices and per-face queries of the mesh voxel primitives.
#include "plugins/geometry/base/meshvoxel/mesh_primitive_math.h"

#include <cstring>

namespace LUtils {

namespace {

struct Vec3d {
  double x, y, z;
};

Vec3d toD(const Vector &v) { return {v.x, v.y, v.z}; }
// For components that come from floats each product is exact in double, so nearly parallel vectors
// lose far less than they would in float.
Vec3d crossD(const Vec3d &a, const Vec3d &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector toF(const Vec3d &v) { return Vector(float(v.x), float(v.y), float(v.z)); }

// Byte offset of the winding flag inside the voxel information channel.
constexpr uint64_t kVoxelInfoWindingOffset = 16;

// The flag counts only when the channel has data reaching past its four bytes, that is at least 20
// bytes; otherwise the winding is taken as normal. The copy through memcpy needs no alignment of
// the channel data.
bool reversedWinding(const MeshVoxel &voxel) {
  const MeshChannel *info = voxel.getChannel(MESH_CHANNEL_ID_VOXEL_INFO);
  if (!info || !info->data || info->dataBytes() < kVoxelInfoWindingOffset + 4) return false;
  int32_t flag;
  std::memcpy(&flag, static_cast<const char *>(info->data) + kVoxelInfoWindingOffset, sizeof flag);
  return flag != 0;
}

// Three indices of entry `face` of a 12-byte index channel, each below limit.
bool indexTriple(const MeshVoxel &voxel, int channelId, int face, uint32_t limit, int32_t out[3]) {
  uint32_t n = 0;
  const auto *idx = static_cast<const int32_t *>(voxel.channelData(channelId, 12, &n));
  // The sign is tested before the cast, since a negative face would turn into a large unsigned
  // number. The same holds for the indices below.
  if (!idx || face < 0 || uint32_t(face) >= n) return false;
  for (int k = 0; k < 3; k++) {
    out[k] = idx[3 * size_t(face) + size_t(k)];
    if (out[k] < 0 || uint32_t(out[k]) >= limit) return false;
  }
  return true;
}

// The indices must already be checked against the length of data; nothing is tested here.
Vector blendOf(const float *data, const int32_t i[3], const float w[3]) {
  Vector r(0.0f, 0.0f, 0.0f);
  for (int k = 0; k < 3; k++) {
    const float *p = data + 3 * size_t(i[k]);
    r += Vector(p[0], p[1], p[2]) * w[k];
  }
  return r;
}

// The blend of a 12-byte vector channel over the face's geometry indices.
Vector blendChannel(const MeshVoxel &voxel, int channelId, int face, const float w[3]) {
  // The index limit is the length of the blended channel itself, so a velocity channel shorter
  // than the vertex channel gives zero rather than a read past its end.
  uint32_t n = 0;
  const auto *data = static_cast<const float *>(voxel.channelData(channelId, 12, &n));
  int32_t i[3];
  if (!data || !indexTriple(voxel, MESH_CHANNEL_ID_FACES, face, n, i)) return Vector(0.0f, 0.0f, 0.0f);
  return blendOf(data, i, w);
}

} // namespace

// Normals transformed by this matrix stay perpendicular to the surface under uneven scaling. A
// scale of 2, 3, 4 gives the diagonal 12, 8, 6, which is the determinant 24 times 1/2, 1/3, 1/4.
Matrix meshCofactors(const Matrix &m) {
  const Vec3d c0 = toD(m.f[0]), c1 = toD(m.f[1]), c2 = toD(m.f[2]);
  return Matrix(toF(crossD(c1, c2)), toF(crossD(c2, c0)), toF(crossD(c0, c1)));
}

double meshDeterminant(const Matrix &m) {
  const Vec3d c0 = toD(m.f[0]), x = crossD(toD(m.f[1]), toD(m.f[2]));
  return c0.x * x.x + c0.y * x.y + c0.z * x.z;
}

Transform meshInverse(const Transform &t) {
  const Matrix n = meshCofactors(t.m);
  const double d = meshDeterminant(t.m);
  Transform r;
  // Row i of the inverse is cofactor column i over the determinant.
  for (int row = 0; row < 3; row++)
    for (int col = 0; col < 3; col++) r.m.f[col][row] = float(double(n.f[row][col]) / d);
  // Solving p = m * x + offs for x puts the offset through the inverse as well. With scale 2 and
  // offset 6 the inverse has scale 0.5 and offset -3, so 10 maps back to 2.
  r.offs = -(r.m * t.offs);
  return r;
}

// All three indices are checked before the first write, so out keeps its old contents when the
// answer is false.
bool meshFaceVertices(const MeshVoxel &voxel, int face, Vector out[3]) {
  uint32_t n = 0;
  const auto *p = static_cast<const float *>(voxel.channelData(MESH_CHANNEL_ID_VERTICES, 12, &n));
  int32_t i[3];
  if (!p || !indexTriple(voxel, MESH_CHANNEL_ID_FACES, face, n, i)) return false;
  for (int k = 0; k < 3; k++) {
    const float *q = p + 3 * size_t(i[k]);
    out[k] = Vector(q[0], q[1], q[2]);
  }
  return true;
}

Vector meshFaceNormal(const MeshVoxel &voxel, int face) {
  Vector p[3];
  if (!meshFaceVertices(voxel, face, p)) return Vector(0.0f, 0.0f, 0.0f);
  // The coordinates are widened before the subtraction, which keeps the edges of small triangles
  // far from the origin accurate. The length of the result is twice the triangle's area.
  const Vec3d e1{double(p[1].x) - p[0].x, double(p[1].y) - p[0].y, double(p[1].z) - p[0].z};
  const Vec3d e2{double(p[2].x) - p[0].x, double(p[2].y) - p[0].y, double(p[2].z) - p[0].z};
  const Vector n = toF(crossD(e1, e2));
  return reversedWinding(voxel) ? -n : n;
}

Vector meshSmoothNormal(const MeshVoxel &voxel, int face, const float w[3]) {
  uint32_t n = 0;
  const auto *normals = static_cast<const float *>(voxel.channelData(MESH_CHANNEL_ID_NORMALS, 12, &n));
  if (normals) {
    // The presence of channel 5 alone decides which triangles are used. A face that fails the
    // index check there gets the face normal, without a second try through the geometry faces.
    const int faceChannel =
        voxel.getChannel(MESH_CHANNEL_ID_NORMAL_FACES) ? MESH_CHANNEL_ID_NORMAL_FACES : MESH_CHANNEL_ID_FACES;
    int32_t i[3];
    if (indexTriple(voxel, faceChannel, face, n, i)) return blendOf(normals, i, w);
  }
  return meshFaceNormal(voxel, face);
}

Vector meshPosition(const MeshVoxel &voxel, int face, const float w[3]) {
  return blendChannel(voxel, MESH_CHANNEL_ID_VERTICES, face, w);
}

Vector meshVelocity(const MeshVoxel &voxel, int face, const float w[3]) {
  return blendChannel(voxel, MESH_CHANNEL_ID_VELOCITIES, face, w);
}

} // namespace LUtils
