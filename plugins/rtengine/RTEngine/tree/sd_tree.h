// SDTree: the real-time engine's kd-tree over the scene's triangles. The ray
// server stores every triangle as an SDFace and rebuilds the tree when the
// geometry changed; the render threads then trace packets through it. A node
// is cut at the centre of its faces' box or, where cheaper, just at the edge
// of the faces to cut empty space away; faces that straddle a cut are
// clipped, so each side keeps the box of its own part.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "plugins/misc/base/completion_event.h"
#include "plugins/rtengine/RTEngine/tree/sd_box.h"
#include "plugins/rtengine/RTEngine/tree/sd_build_data.h"
#include "plugins/rtengine/RTEngine/tree/sd_face.h"
#include "plugins/rtengine/RTEngine/tree/sd_thread_context.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree_node.h"
#include "utils/memory/sequence.h"
#include "utils/threads/locks.h"

namespace LUtils {

class ProgressCallback;
class ThreadManager;
struct RayPacket;

inline namespace RTEngineTree {

// addFace, reset, freeAll and buildTree are called by one thread at a time
// (the ray server's caller); a finished tree is read by every render thread
// at once. A stored face goes through one build: preparing it turns its
// vertices into edges, so the caller frees everything (freeAll) and adds the
// faces anew before the next build. Distances and boxes are in scene units.
class SDTree {
public:
  static constexpr int kBlockSize = 20000;

  SDTree();
  ~SDTree();
  SDTree(const SDTree &) = delete;
  SDTree &operator=(const SDTree &) = delete;

  // Stores the triangle; null for a degenerate or broken one (normal length
  // below 1e-12 or not finite), which never enters the tree.
  SDFace *addFace(const SDFaceRecord &record);
  // Builds over every stored face. progress may be null (nothing is logged,
  // nothing aborts). Afterwards either the tree is complete or it is empty
  // (no root): out of memory, or aborted during the node builds.
  void buildTree(ProgressCallback *progress, ThreadManager *threadManager, unsigned threadCount);
  // Drops the tree; the stored faces stay.
  void reset();
  // Drops the tree, the faces and every build thread's memory.
  void freeAll();
  // An estimate of the bytes held by the tree's pools, lists and arrays.
  uint64_t memoryUsage();

  // The nearest face of every ray of the packet within its range: lowers the
  // packet's hit distances and writes hit face, weights, tag, hit byte and
  // the context's traced flag where a nearer face is found; a ray without
  // one keeps all of these. Each render thread passes its own index (the
  // traversal stack of that context); the tree is only read.
  void traceRays(RayPacket &packet, int threadIndex);

  // The finished tree: its root (null when there is none), a node by pool
  // index, the leaf face array (leaf n owns [first, first + count)).
  const SDTreeNode *rootNode() const { return root; }
  const SDTreeNode *node(uint32_t index) const { return nodes.at(index); }
  SDFace *const *leafFaces() const { return treeFaceArray; }
  int treeFaceCount() const { return treeFaces; }
  int storedFaces() const { return faces.count(); }
  uint32_t nodeCount() const { return nodes.count(); }
  int contextCount() const { return int(contexts.size()); }

  // Build parameters, set by the ray server before each build.
  float leafFactor = 2.0f;
  float minSize = 0.0f;
  int16_t maxLevel = 60;
  int multiThreaded = 1;

  SDBox sceneBox;
  // Statistics of the last build, under statsLock: the deepest node, the
  // non-empty leaves and the sum of their levels.
  SpinCriticalSection statsLock;
  uint16_t maxDepth = 0;
  int leafCount = 0;
  int64_t levelSum = 0;
  // Set when a build ran out of memory or was aborted; stops every further
  // node build. Any build thread sets it, every node reads it.
  std::atomic<bool> aborted{false};

private:
  friend class SDBuildData;
  // Second children with more faces than this may go to another thread.
  static constexpr int kHandOffFaces = 128;
  static constexpr int kMemoryWaitMs = 400;
  static constexpr int kDriverPollMs = 100;

  // Several build threads on the thread manager; the driver waits.
  void buildInParallel(SDFaceList &list, ProgressCallback *progress);
  // The first buffer of a claimed worker's context with room for 2n entries
  // and its scratch list with room for n; false (both freed) when either
  // cannot be had.
  bool prepareContext(int thread, int n);
  // list.reserve(n); in a parallel build, failing that, waits for memory
  // that other jobs give back, and fails when every running job waits and
  // no idle worker holds any.
  bool reserveWaiting(SDFaceList &list, int n);
  void signalMemory();

  void buildNode(SDTreeNode *node, const SDBox &nodeBox, const SDBox &faceBox, SDFaceList *list, int start, int count,
                 int level, int thread, ProgressCallback *progress, int depth);
  void makeLeaf(SDTreeNode *node, const SDFaceList &list, int start, int count, int level);
  // Room for n more second-child entries in the current buffer of the
  // thread's stack, moving on to the next buffer when it has too little.
  bool reserveSecondChild(int thread, int n);
  // Gives the entries of a built second child back to the stack.
  void releaseSecondChild(int thread, SDFaceList *list, int n);
  bool flattenLeaves();
  void freeLeafArray();
  void traceStack(RayPacket &packet, std::vector<SDRayList> &stack);
  void intersectLeaf(const SDTreeNode &leaf, SDRayList &entry, uint8_t *done);

  Sequence<SDFace *> leafRefs{kBlockSize};
  SDFace **treeFaceArray = nullptr;
  int treeFaces = 0;
  // The stored faces, in store order, whose corners a build has turned into
  // edges; a later build takes their boxes from the edges.
  int preparedFaces = 0;
  SpinCriticalSection leafLock;
  ThreadManager *threadManager = nullptr;
  Sequence<SDFace> faces{kBlockSize};
  SDNodePool nodes;
  SDTreeNode *root = nullptr;
  std::vector<std::unique_ptr<SDThreadContext>> contexts;
  // Parallel builds: a worker per context, the running jobs, the threads
  // waiting for build memory and the event they wait on.
  std::vector<std::unique_ptr<SDBuildData>> workers;
  std::mutex workerLock;
  CompletionEvent done;
  bool parallel = false;
  std::atomic<int> memoryWaiters{0};
  // Threads running a job, a job run nested in another counted once; the
  // measure of who could still give memory back.
  std::atomic<int> buildingThreads{0};
  std::mutex memoryMutex;
  std::condition_variable memoryCond;
  bool memorySignalled = false;
};

} // namespace RTEngineTree
} // namespace LUtils
