// MeshTest: a MeshInterface whose voxels are generated spheres, one per
// voxel, scattered in a ball; the random numbers of each sphere come from
// its own generator so that a sphere is the same whenever it is generated.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/geometry/base/meshvoxel/mesh_interface.h"
#include "utils/math/vector.h"
#include "utils/threads/locks.h"

namespace LUtils {

// The uniform numbers of one sphere: a 48-bit state, seeded with the sphere
// index, advanced by the drand48 multiplier and increment and stirred by the
// sine of the state.
class SphereRandom {
public:
  explicit SphereRandom(int seed) : state(uint64_t(int64_t(seed))) {}
  // The next number in [0, 1).
  float next();
  uint64_t state;
};

// Finer spheres than this are not generated: one such sphere's channels take
// some 6 MB, and the default hundred of them 13 M triangles.
constexpr int kMaxSphereSegments = 256;
// More spheres than this are not set up (each keeps a box and a voxel).
constexpr int kMaxSpheres = 1 << 16;

// Centre and radius of sphere i for a size and a fill diameter.
struct TestSphere {
  Vector centre;
  float radius;
};
TestSphere testSphereOf(int index, float size, float fill);

// getVoxel and releaseVoxel run on any render thread under one lock for all
// spheres; setup runs at frame begin while no voxel is in use. Box, flag
// and count queries read the set-up values only.
class MeshTest : public MeshInterface {
public:
  MeshTest() = default;
  virtual ~MeshTest() = default;
  MeshTest(const MeshTest &) = delete;
  MeshTest &operator=(const MeshTest &) = delete;

  // Drops every voxel and makes count fresh ones; false (and no spheres)
  // when their records cannot be allocated.
  bool setup(int count, float size, int segments, float fill);

  int getNumFrames() override { return 1; }
  void setFrame(float) override {}
  int getNumVoxels() override { return numSpheres; }
  MeshBox getVoxelBBox(int i) override;
  int getVoxelFlags(int) override { return MESH_VOXEL_RENDERABLE; }
  MeshVoxel *getVoxel(int i, uint64_t *bytes) override;
  void releaseVoxel(MeshVoxel *voxel, uint64_t *bytes) override;

  float sphereSize = 1.0f;
  int segments = 10;
  float fillSize = 0.0f;
  int numSpheres = 0;

private:
  void generate(MeshVoxel &voxel, int index);

  std::vector<std::unique_ptr<MeshVoxel>> voxels;
  std::vector<int> useCounts;
  SpinCriticalSection lock;
};

} // namespace LUtils
