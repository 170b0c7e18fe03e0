// SDTree: the static ray-tracing tree of a voxel, a two-way space partition
// over its triangles built by a surface-area cost with empty-space cuts and
// clipped straddlers; SDBuildThread builds its large subtrees in parallel.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/geometry/base/meshvoxel/build_jobs.h"
#include "plugins/geometry/base/meshvoxel/mesh_box.h"
#include "utils/memory/sequence.h"

namespace LUtils {

struct RayHit;
class MeshVoxel;
class SDTree;

// A face of the tree: the index of a triangle in the voxel's face channel.
// The tree refers to it by its address, which never changes.
struct MeshFace {
  int32_t face;
};

// Two words. Inner node: split position, and the address of the child pair
// (left, right) with the axis in its two low bits. Leaf: face count, and the
// address of its contiguous face list with both low bits set. Constructed as
// the empty leaf {0, 3}.
struct SDTreeNode {
  union {
    float split;
    int32_t count;
  } word0;
  uintptr_t word1;
  SDTreeNode() : word1(3) { word0.count = 0; }
  bool isLeaf() const { return (word1 & 3) == 3; }
  int axis() const { return int(word1 & 3); }
  SDTreeNode *children() const { return reinterpret_cast<SDTreeNode *>(word1 & ~uintptr_t(3)); }
  MeshFace *const *faces() const { return reinterpret_cast<MeshFace *const *>(word1 & ~uintptr_t(3)); }
};

// One face reference while building: the face and the box of its part.
struct FaceBuildRecord : BuildPoolRecord {
  MeshFace *face;
  MeshBox box;
};

class SDBuildThread : public TreeBuildThread<FaceBuildRecord> {
public:
  SDTree *tree = nullptr;
  MeshBox box;
  SDTreeNode *node = nullptr;
  int level = 0, depth = 0;

protected:
  void runJob() override;
};

// Built once by one caller (build), then read-only: intersect runs on any
// number of threads, each with its own stack. The triangles come from a
// voxel (MeshVoxel::buildTree fills in its data before faces are added) or
// from indexed arrays the caller owns and keeps alive as long as the tree.
class SDTree {
public:
  SDTree() = default;
  // Face, node and leaf-list stores growing by blockSize elements.
  explicit SDTree(int blockSize) : faces(blockSize), nodes(blockSize), leafLists(blockSize) {}
  ~SDTree();
  SDTree(const SDTree &) = delete;
  SDTree &operator=(const SDTree &) = delete;

  void setVoxel(const MeshVoxel *v) { voxel = v; }
  // Triangles as three vertex indices each into xyz float triples.
  void setTriangles(const float *vertexData, uint32_t numVertices, const int32_t *faceData, uint32_t numFaces) {
    voxel = nullptr;
    triVertices = vertexData;
    triFaces = faceData;
    triNumVertices = numVertices;
    triNumFaces = numFaces;
  }
  // The face's MeshFace, or null when its triangle is degenerate (cross
  // product length below 1e-12 or not finite) or indexes past the vertices.
  MeshFace *addFace(int faceIndex);
  // Builds over the added faces; the progress callback may be null. With a
  // thread manager (and threaded set) the build runs on build threads while
  // the caller waits. Throws a failed pool block's C string after every job
  // has ended.
  void build(ProgressCallback *progress, ThreadManager *threadManager);
  void buildNode(SDTreeNode *node, const MeshBox &box, Sequence<FaceBuildRecord> *list, int count, int level,
                 ProgressCallback *progress, Sequence<FaceBuildRecord> *pool, int depth);
  // Boxes of the parts of the face at or below and at or above the plane.
  void clipFace(const MeshFace *face, int axis, float position, MeshBox *below, MeshBox *above) const;
  // The nearest hit as MeshVoxel::intersectTree describes it.
  int intersect(RayHit &ray, int primitiveId) const;
  // Bytes held by the face, node and leaf-list stores.
  uint64_t memoryUsage();

  float leafFactor = 2.0f;
  float minNodeSize = 0.0f;
  int maxDepth = 60;
  int threaded = 1;
  // Build threads to create on the first threaded build; 0: one per processor.
  int threadLimit = 0;
  SDTreeNode *root = nullptr;
  MeshBox bbox = MeshBox::empty();
  SizedSequence<MeshFace> faces{1000};
  SizedSequence<SDTreeNode> nodes{1000};
  SizedSequence<MeshFace *> leafLists{1000};
  std::atomic<int> maxLevel{0}, leafCount{0}, levelSum{0};
  int threadCount = 0;

private:
  void vertices(const MeshFace *face, const float *v[3]) const;
  void makeLeaf(SDTreeNode *node, Sequence<FaceBuildRecord> *list, int count, int level);

  struct Triangles {
    const float *vertices;
    const int32_t *faces;
    uint32_t numVertices, numFaces;
  };
  Triangles triangles() const;

  const MeshVoxel *voxel = nullptr;
  const float *triVertices = nullptr;
  const int32_t *triFaces = nullptr;
  uint32_t triNumVertices = 0, triNumFaces = 0;
  BuildJobs jobs;
  std::vector<std::unique_ptr<SDBuildThread>> threads;
  bool handOff = false;
};

} // namespace LUtils
