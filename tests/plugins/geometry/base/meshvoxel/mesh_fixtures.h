// Small meshes for the mesh file and tree tests: voxels built in memory, an
// in-memory MeshInterface, streams that count or fail, random triangle soups.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "lumo/geometry/dynamic_raycaster.h"
#include "lumo/geometry/generic_primitive.h"
#include "plugins/geometry/base/meshvoxel/mesh_interface.h"
#include "utils/streams/mem_stream.h"

namespace meshtest {

using namespace LUtils;

struct Soup {
  std::vector<float> vertices;   // three per vertex
  std::vector<int32_t> faces;    // three per face
  std::vector<float> velocities; // three per vertex, or empty
  int numFaces() const { return int(faces.size() / 3); }
};

inline void fillVoxel(MeshVoxel &voxel, const Soup &soup) {
  voxel.addChannel(MESH_CHANNEL_ID_VERTICES, 1, MESH_CHANNEL_VERTEX, 12, uint32_t(soup.vertices.size() / 3),
                   soup.vertices.data());
  voxel.addChannel(MESH_CHANNEL_ID_FACES, 0, MESH_CHANNEL_FACE, 12, uint32_t(soup.faces.size() / 3), soup.faces.data());
  if (!soup.velocities.empty())
    voxel.addChannel(MESH_CHANNEL_ID_VELOCITIES, 0, MESH_CHANNEL_VERTEX, 12, uint32_t(soup.velocities.size() / 3),
                     soup.velocities.data());
}

inline void addTriangle(Soup &s, const float a[3], const float b[3], const float c[3]) {
  int base = int(s.vertices.size() / 3);
  s.vertices.insert(s.vertices.end(), a, a + 3);
  s.vertices.insert(s.vertices.end(), b, b + 3);
  s.vertices.insert(s.vertices.end(), c, c + 3);
  s.faces.insert(s.faces.end(), {base, base + 1, base + 2});
}

// Random small triangles in the unit cube, with degenerate ones (repeated or
// collinear corners), triangles parallel to the axis planes, and triangles
// lying in the planes x, y or z = 0.5 that midpoint splits tend to pick.
inline Soup randomSoup(int n, unsigned seed, bool moving) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> pos(0.0f, 1.0f), off(-0.03f, 0.03f), vel(-0.05f, 0.05f);
  Soup s;
  for (int i = 0; i < n; i++) {
    float a[3], b[3], c[3];
    for (int k = 0; k < 3; k++) {
      a[k] = pos(rng);
      b[k] = a[k] + off(rng);
      c[k] = a[k] + off(rng);
    }
    switch (i % 10) {
    case 0: std::memcpy(c, b, sizeof c); break; // two equal corners
    case 1:
      for (int k = 0; k < 3; k++) c[k] = a[k] + 2 * (b[k] - a[k]);
      break;                                  // collinear
    case 2: b[2] = c[2] = a[2]; break;        // parallel to z = const
    case 3: a[0] = b[0] = c[0] = 0.5f; break; // in the plane x = 0.5
    case 4: a[1] = b[1] = c[1] = 0.5f; break;
    default: break;
    }
    addTriangle(s, a, b, c);
  }
  if (moving) {
    s.velocities.resize(s.vertices.size());
    for (size_t i = 0; i < s.velocities.size(); i += 3) {
      // Most triangles move rigidly; some stretch, some stand still.
      size_t face = i / 9;
      for (int k = 0; k < 3; k++) s.velocities[i + k] = face % 7 == 0 ? 0.0f : vel(rng);
    }
  }
  return s;
}

// An in-memory mesh: one frame of voxels with their boxes and flags.
class MemMesh : public MeshInterface {
public:
  struct Entry {
    std::unique_ptr<MeshVoxel> voxel;
    MeshBox box;
    int flags;
  };
  std::vector<Entry> voxels;
  int loads = 0, releases = 0;

  MeshVoxel &add(const MeshBox &box, int flags) {
    voxels.push_back({std::make_unique<MeshVoxel>(), box, flags});
    return *voxels.back().voxel;
  }
  int getNumVoxels() override { return int(voxels.size()); }
  MeshBox getVoxelBBox(int i) override { return voxels[size_t(i)].box; }
  int getVoxelFlags(int i) override { return voxels[size_t(i)].flags; }
  MeshVoxel *getVoxel(int i, uint64_t *bytes) override {
    loads++;
    if (bytes) *bytes = 0;
    return voxels[size_t(i)].voxel.get();
  }
  void releaseVoxel(MeshVoxel *, uint64_t *bytes) override {
    releases++;
    if (bytes) *bytes = 0;
  }
};

inline MeshBox box(float x0, float y0, float z0, float x1, float y1, float z1) {
  MeshBox b;
  b.pmin[0] = x0, b.pmin[1] = y0, b.pmin[2] = z0;
  b.pmax[0] = x1, b.pmax[1] = y1, b.pmax[2] = z1;
  return b;
}

// A memory stream that counts reads and seeks, and can refuse writes past a
// byte budget.
class TestStream : public PMemStream {
public:
  TestStream() : PMemStream(4096) { open(); }
  explicit TestStream(const std::string &bytes) : PMemStream(4096) {
    open();
    uint32_t n;
    PMemStream::write(bytes.data(), uint32_t(bytes.size()), &n);
    seekSet(0);
  }
  int64_t writeBudget = -1; // bytes that may still be written; -1: no limit
  std::vector<int64_t> seeks;
  int reads = 0;

  int write(const void *data, uint32_t length, uint32_t *written) override {
    if (writeBudget >= 0) {
      if (int64_t(length) > writeBudget) {
        *written = 0;
        return 28; // ENOSPC
      }
      writeBudget -= length;
    }
    return PMemStream::write(data, length, written);
  }
  int read(void *buffer, uint32_t length, uint32_t *bytesRead) override {
    reads++;
    return PMemStream::read(buffer, length, bytesRead);
  }
  int seekSet(int64_t position) override {
    seeks.push_back(position);
    return PMemStream::seekSet(position);
  }
  std::string bytes() {
    std::string out(size_t(getSize()), '\0');
    int64_t at = tell();
    PMemStream::seekSet(0);
    uint32_t n;
    PMemStream::read(&out[0], uint32_t(out.size()), &n);
    PMemStream::seekSet(at);
    return out;
  }
};

inline uint32_t le32(const std::string &s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}
inline uint64_t le64(const std::string &s, size_t at) { return le32(s, at) | uint64_t(le32(s, at + 4)) << 32; }
inline void put32(std::string &s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) s[at + i] = char(v >> (8 * i));
}

// A registrar that keeps what the primitives registered; ids from 100 on.
class RecordingRegistrar : public DynamicRaycaster {
public:
  void notifyCollapse(int, GenericPrimitive *) override { notified++; }
  int addPrimitive(int, GenericPrimitive *prim, GeometryGenerator *owner, int id) override {
    prim->owner = owner;
    prim->id = id;
    live[prim] = id;
    added.push_back(id);
    return 1;
  }
  int removePrimitive(int, GenericPrimitive *prim) override { return int(live.erase(prim)); }
  int takeIndex() override { return next++; }
  int takeIndices(int n) override {
    reservations++;
    const int first = next;
    next += n;
    return first;
  }
  std::map<GenericPrimitive *, int> live;
  std::vector<int> added;
  int next = 100, reservations = 0, notified = 0;
};

} // namespace meshtest
