// MBTree: the motion-blur ray-tracing tree of a voxel with velocities. Nodes
// split x, y, z or time and move with the average velocity of their faces;
// MBBuildThread builds its large subtrees in parallel.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/geometry/base/meshvoxel/build_jobs.h"
#include "plugins/geometry/base/meshvoxel/velocity_box.h"
#include "utils/memory/sequence.h"

namespace LUtils {

struct RayHit;
class MeshVoxel;
class MBTree;

// A face of the tree: the index of a triangle in the voxel's face channel.
struct MeshFace_mb {
  int32_t face;
};

// flags 0, 1, 2: split along x, y, z; 3: split in time; 0x8000: leaf. An
// inner node's empty side is a null child.
struct MBTreeNode {
  enum : uint32_t { kTimeSplit = 3, kLeaf = 0x8000 };
  uint32_t flags = 0;
  float split = 0;
  float velocity[3] = {0, 0, 0};
  union {
    MBTreeNode *left;
    int32_t count;
  };
  union {
    MBTreeNode *right;
    MeshFace_mb **faces;
  };
  MBTreeNode() : left(nullptr), right(nullptr) {}
};

// One face reference while building: the face and the moving box of its part.
struct MovingFaceBuildRecord : BuildPoolRecord {
  MeshFace_mb *face;
  VelocityBox box;
};

class MBBuildThread : public TreeBuildThread<MovingFaceBuildRecord> {
public:
  MBTree *tree = nullptr;
  VelocityBox region;
  MBTreeNode **out = nullptr;
  int level = 0, depth = 0;

protected:
  void runJob() override;
};

// Normalised time: 0 at the start, 1 at the end of the voxel's frame; vertex
// k is at p_k + t * ((p_k + m_k) - p_k). Built once, then read-only.
class MBTree {
public:
  MBTree() = default;
  ~MBTree();
  MBTree(const MBTree &) = delete;
  MBTree &operator=(const MBTree &) = delete;

  // Sets the voxel and the build parameters to their defaults.
  void setVoxel(const MeshVoxel *v);
  // Null when the triangle is degenerate at both ends of the frame or
  // indexes past the vertex or velocity channel.
  MeshFace_mb *addFace(int faceIndex);
  // Builds on build threads while the caller waits (on the calling thread
  // without a thread manager). Throws a failed pool block's C string after
  // every job has ended.
  void build(ProgressCallback *progress, ThreadManager *threadManager);
  void buildNode(MBTreeNode **out, const VelocityBox &region, Sequence<MovingFaceBuildRecord> *list, int count,
                 int level, ProgressCallback *progress, Sequence<MovingFaceBuildRecord> *pool, int depth);
  VelocityBox faceBox(const MeshFace_mb *face, float t0, float t1) const;
  void clipFace(const MeshFace_mb *face, int axis, float position, const float nodeVelocity[3], float t0, float t1,
                VelocityBox *lower, VelocityBox *upper) const;
  // The nearest hit at the ray's time mapped into [frameStart, frameEnd].
  int intersect(RayHit &ray, int primitiveId, float frameStart, float frameEnd) const;
  uint64_t memoryUsage();
  // The four jitter numbers of a node build at this depth (x, y, z, time).
  static void jitter(int depth, float r[4]);

  int maxDepth = 60;
  float leafFactor = 2.0f;
  float minNodeSize = 0.0f;
  int threaded = 1;
  // Build threads to create on the first build; 0: one per processor.
  int threadLimit = 0;
  SizedSequence<MeshFace_mb> faces{1000};
  SizedSequence<MBTreeNode> nodes{1000};
  SizedSequence<MeshFace_mb *> nodeFaces{1000};
  MBTreeNode *root = nullptr;
  VelocityBox rootBox;
  std::atomic<int> depthReached{0};
  int threadCount = 0;

private:
  void position(int vertex, float t, float out[3]) const;
  void makeLeaf(MBTreeNode *node, const float v[3], Sequence<MovingFaceBuildRecord> *list, int count);

  const MeshVoxel *voxel = nullptr;
  BuildJobs jobs;
  std::vector<std::unique_ptr<MBBuildThread>> threads;
  bool handOff = false;
};

} // namespace LUtils
