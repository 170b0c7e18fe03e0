// The sphere generator of GeomMeshTest.
#include "plugins/geometry/GeomMeshTest/mesh_test.h"

#include <cmath>
#include <cstring>
#include <new>

namespace LUtils {

namespace {

constexpr uint64_t kRandMultiplier = 0x5DEECE66Dull;
constexpr uint64_t kRandIncrement = 11;
constexpr uint64_t kState48 = 0xFFFFFFFFFFFFull;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

} // namespace

float SphereRandom::next() {
  // Unsigned arithmetic wraps at 64 bits here; the state is cut back to 48 bits only after the
  // sine has been mixed in.
  state = state * kRandMultiplier + kRandIncrement;
  const double d = std::sin(double(int64_t(state) >> 16));
  uint64_t bits;
  // The upper half of the double's bit pattern is added, not its value, so the sequence depends on
  // the exact result of std::sin. Another sine implementation could move the spheres.
  std::memcpy(&bits, &d, sizeof bits);
  state = (state + (bits >> 32)) & kState48;
  return float(double((state >> 18) & 0x3FFFFFFFull) * (1.0 / 1073741824.0));
}

TestSphere testSphereOf(int index, float size, float fill) {
  SphereRandom r(index);
  // Declarators are initialised from left to right, so the draws have a fixed order: radius,
  // height, angle, distance. Drawing them as arguments of one call would leave the order to the
  // compiler.
  const float u1 = r.next(), u2 = r.next(), u3 = r.next(), u4 = r.next();
  TestSphere s;
  // Maps the draw to between half the size and the full size: with size 3, a draw of 0.5 gives
  // 0.75 * 3 = 2.25.
  s.radius = ((1.0f - u1) * 0.5f + u1) * size;
  const float z = 2.0f * u2 - 1.0f;
  const float rho = std::sqrt(1.0f - z * z);
  const double phi = double(u3 * kTwoPi);
  // The distance from the origin grows linearly with the draw, up to half the fill size, so the
  // spheres crowd towards the middle.
  const float scale = fill * u4 * 0.5f;
  s.centre = Vector(float(rho * std::cos(phi)), float(rho * std::sin(phi)), z) * scale;
  return s;
}

bool MeshTest::setup(int count, float size, int segs, float fill) {
  // The count is zeroed first and set again only after every allocation has succeeded, so a failed
  // setup leaves the index checks of the other methods rejecting everything.
  numSpheres = 0;
  voxels.clear();
  useCounts.clear();
  sphereSize = size;
  segments = segs;
  fillSize = fill;
  if (count <= 0) return true;
  try {
    voxels.reserve(size_t(count));
    for (int i = 0; i < count; i++) voxels.push_back(std::make_unique<MeshVoxel>());
    useCounts.assign(size_t(count), 0);
  } catch (...) {
    voxels.clear();
    voxels.shrink_to_fit();
    useCounts.clear();
    return false;
  }
  numSpheres = count;
  return true;
}

// Derives the sphere from its index again, so the box is known without generating the voxel or
// taking the lock.
MeshBox MeshTest::getVoxelBBox(int i) {
  if (i < 0 || i >= numSpheres) return MeshBox::empty();
  const TestSphere s = testSphereOf(i, sphereSize, fillSize);
  MeshBox b;
  for (int k = 0; k < 3; k++) {
    b.pmin[k] = s.centre[k] - s.radius;
    b.pmax[k] = s.centre[k] + s.radius;
  }
  return b;
}

void MeshTest::generate(MeshVoxel &voxel, int index) {
  const int S = segments;
  if (S < 1 || S > kMaxSphereSegments) return;
  const TestSphere s = testSphereOf(index, sphereSize, fillSize);
  // A grid of S + 1 by S + 1 vertices with two triangles per cell: 10 segments give 121 vertices
  // and 200 faces. The last column repeats the first at the seam, and the first and last rows
  // gather at the poles.
  const uint32_t nv = uint32_t((S + 1) * (S + 1)), nf = uint32_t(2 * S * S);
  std::vector<float> verts(size_t(nv) * 3), normals(size_t(nv) * 3);
  std::vector<int32_t> faces(size_t(nf) * 3);
  for (int j = 0; j <= S; j++)
    for (int k = 0; k <= S; k++) {
      const float theta = (2.0f * float(j) / float(S) - 1.0f) * kHalfPi;
      const float lambda = (float(k) / float(S)) * kTwoPi;
      const Vector n(std::cos(lambda) * std::cos(theta), std::sin(lambda) * std::cos(theta), std::sin(theta));
      const Vector p = s.centre + n * s.radius;
      const size_t at = 3 * size_t(j * (S + 1) + k);
      for (int a = 0; a < 3; a++) {
        verts[at + size_t(a)] = p[a];
        normals[at + size_t(a)] = n[a];
      }
    }
  for (int j = 0; j < S; j++)
    for (int k = 0; k < S; k++) {
      const int v = j * (S + 1) + k, p = j * S + k;
      // Both triangles run counter-clockwise seen from outside. With S = 10, cell 0 gives 0, 12,
      // 11 and 0, 1, 12.
      const int32_t tri[6] = {v, v + S + 2, v + S + 1, v, v + 1, v + S + 2};
      std::memcpy(&faces[6 * size_t(p)], tri, sizeof tri);
    }
  voxel.addChannel(MESH_CHANNEL_ID_VERTICES, MESH_CHANNEL_ID_FACES, MESH_CHANNEL_VERTEX, 12, nv, verts.data());
  voxel.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, nf, faces.data());
  voxel.addChannel(MESH_CHANNEL_ID_NORMALS, MESH_CHANNEL_ID_NORMAL_FACES, MESH_CHANNEL_VERTEX, 12, nv, normals.data());
  // Normals are stored in vertex order, so the same index table serves both face channels.
  voxel.addChannel(MESH_CHANNEL_ID_NORMAL_FACES, 0, MESH_CHANNEL_FACE, 12, nf, faces.data());
}

MeshVoxel *MeshTest::getVoxel(int i, uint64_t *bytes) {
  uint64_t loaded = 0;
  MeshVoxel *v = nullptr;
  if (i >= 0 && i < numSpheres) {
    lock.enter();
    v = voxels[size_t(i)].get();
    // Only the first user generates the sphere; later ones share it until the last release frees
    // it. Bytes are reported by the generating call alone, which matches the single report made by
    // the freeing release.
    if (useCounts[size_t(i)] == 0) {
      v->freeData();
      v->index = i;
      // Catching here also makes sure that the lock is left and the use is counted.
      try {
        generate(*v, i);
      } catch (...) {
        // Out of memory: the sphere renders without the channels it lacks.
      }
      loaded = v->memoryBytes();
    }
    useCounts[size_t(i)]++;
    lock.leave();
  }
  if (bytes) *bytes = loaded;
  return v;
}

void MeshTest::releaseVoxel(MeshVoxel *voxel, uint64_t *bytes) {
  uint64_t freed = 0;
  if (voxel && voxel->index >= 0 && voxel->index < numSpheres) {
    lock.enter();
    int &count = useCounts[size_t(voxel->index)];
    // The test for a positive count keeps a surplus release from driving it below zero.
    if (count > 0 && --count == 0) {
      freed = voxel->memoryBytes();
      voxel->freeData();
    }
    lock.leave();
  }
  if (bytes) *bytes = freed;
}

} // namespace LUtils
