// The recursive node build of the triangle tree and its build-list stack.
#include <algorithm>

#include "plugins/rtengine/RTEngine/tree/sd_split.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {
inline namespace RTEngineTree {

namespace {

// Nodes smaller than this (diagonal) are leaves whatever minSize says.
constexpr double kMinNodeSize = 1e-6;
// Leaf entries are indexed in 30 bits of a node's word.
constexpr int64_t kMaxLeafEntries = int64_t(1) << 30;

bool aborting(ProgressCallback *progress) { return progress && progress->GetAbort(); }

} // namespace

void SDTree::buildNode(SDTreeNode *node, const SDBox &nodeBox, const SDBox &faceBox, SDFaceList *list, int start,
                       int count, int level, int thread, ProgressCallback *progress, int depth) {
  {
    SectionGuard<SpinCriticalSection> guard(statsLock);
    const int deepest = std::min(depth, 0xFFFF);
    if (deepest > maxDepth) maxDepth = uint16_t(deepest);
  }
  if (count <= 0 || aborted.load() || aborting(progress) || !nodeBox.valid()) {
    node->makeEmptyLeaf();
    return;
  }
  const double minEdge = std::max(double(minSize), kMinNodeSize);
  if (!faceBox.valid() || leafThreshold(level, maxLevel, leafFactor) >= count || level > maxLevel ||
      minEdge * minEdge > nodeBox.diagonal2()) {
    makeLeaf(node, *list, start, count, level);
    return;
  }
  const SDSplit split = findSplit(nodeBox, faceBox, level, *list, start, count);
  if (split.axis == SDSplit::kNone) {
    makeLeaf(node, *list, start, count, level);
    return;
  }
  // The two sides may hold up to 7/3 of the faces at level 0 (a cut face
  // counts on both), no more than the node has at the maximum level.
  const float share = (float(level) * -4.0f / float(std::max<int>(maxLevel, 1)) + 7.0f) / 3.0f;
  if (float(split.left + split.right) >= float(count) * share) {
    makeLeaf(node, *list, start, count, level);
    return;
  }
  const int a = split.axis;
  SDBox lowerBox = nodeBox, upperBox = nodeBox;
  lowerBox.max[a] = split.position;
  upperBox.min[a] = split.position;
  SDTreeNode *children = nullptr;
  node->makeInner(a, split.position, nodes.take(2, &children));

  // A node that cannot have its buffers ends the build: the finished tree
  // is dropped.
  if (!reserveSecondChild(thread, count) || aborting(progress)) {
    aborted.store(true);
    node->makeEmptyLeaf();
    return;
  }
  SDThreadContext &ctx = *contexts[size_t(thread)];
  SDFaceList *upperList = &ctx.currentBuffer();
  const int upperStart = upperList->count;
  const SDPartition parts = partitionFaces(*list, start, count, a, split.position, ctx.scratch, *upperList);
  buildNode(&children[0], lowerBox, parts.leftBox, &ctx.scratch, 0, parts.left, split.newLevel, thread, progress,
            depth + 1);
  buildNode(&children[1], upperBox, parts.rightBox, upperList, upperStart, parts.right, split.newLevel, thread,
            progress, depth + 1);
  releaseSecondChild(thread, upperList, parts.right);
}

void SDTree::makeLeaf(SDTreeNode *node, const SDFaceList &list, int start, int count, int level) {
  uint32_t first;
  SDFace **run;
  {
    SectionGuard<SpinCriticalSection> guard(leafLock);
    const int total = leafRefs.count();
    if (int64_t(total) + count >= kMaxLeafEntries) {
      aborted.store(true);
      node->makeEmptyLeaf();
      return;
    }
    first = uint32_t(total);
    run = leafRefs.newElements(count);
  }
  std::copy(list.faces + start, list.faces + start + count, run);
  node->makeLeaf(first, uint32_t(count));
  SectionGuard<SpinCriticalSection> guard(statsLock);
  ++leafCount;
  levelSum += level;
}

bool SDTree::reserveSecondChild(int thread, int n) {
  SDThreadContext &ctx = *contexts[size_t(thread)];
  SDFaceList &current = ctx.currentBuffer();
  if (int64_t(current.capacity) - current.count >= int64_t(n) + SDFaceList::kSpare) return true;
  if (size_t(++ctx.current) >= ctx.buffers.size()) ctx.buffers.push_back(std::make_unique<SDFaceList>());
  SDFaceList &next = ctx.currentBuffer();
  next.count = 0;
  return next.reserve(std::max(n, ctx.scratch.capacity));
}

void SDTree::releaseSecondChild(int thread, SDFaceList *list, int n) {
  SDThreadContext &ctx = *contexts[size_t(thread)];
  list->count = std::max(0, list->count - n);
  if (list->count == 0 && list == &ctx.currentBuffer() && ctx.current > 0) --ctx.current;
}

} // namespace RTEngineTree
} // namespace LUtils
