// The recursive node build of the triangle tree and its build-list stack.
#include <algorithm>
#include <chrono>
#include <climits>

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

  // A large second child goes to an idle worker while one is free; this
  // thread carries on with the first child.
  SDBuildData *target = nullptr;
  if (split.right > kHandOffFaces && parallel && done.pendingCount() < int(contexts.size())) {
    for (auto &w : workers) {
      if (!w->tryClaim()) continue;
      if (prepareContext(w->threadIndex, count)) target = w.get();
      else w->release();
      break;
    }
    if (progress) progress->SetTotal(progress->GetTotal());
  }
  const int holder = target ? target->threadIndex : thread;
  // A node that cannot have its buffers ends the build: the finished tree
  // is dropped.
  if (!reserveSecondChild(holder, count) || aborting(progress)) {
    if (target) target->release();
    aborted.store(true);
    node->makeEmptyLeaf();
    return;
  }
  SDThreadContext &ctx = *contexts[size_t(thread)];
  SDFaceList *upperList = &contexts[size_t(holder)]->currentBuffer();
  const int upperStart = upperList->count;
  const SDPartition parts = partitionFaces(*list, start, count, a, split.position, ctx.scratch, *upperList);
  if (target) {
    target->node = &children[1];
    target->nodeBox = upperBox;
    target->faceBox = parts.rightBox;
    target->list = upperList;
    target->start_ = upperStart;
    target->count = parts.right;
    target->level = split.newLevel;
    target->depth = depth + 1;
    target->progress = progress;
    target->start();
    buildNode(&children[0], lowerBox, parts.leftBox, &ctx.scratch, 0, parts.left, split.newLevel, thread, progress,
              depth + 1);
    return;
  }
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
  return reserveWaiting(next, std::max(n, ctx.scratch.capacity));
}

bool SDTree::prepareContext(int thread, int n) {
  SDThreadContext &ctx = *contexts[size_t(thread)];
  ctx.current = 0;
  SDFaceList &first = ctx.currentBuffer();
  const bool ok = int64_t(n) * 2 <= int64_t(INT32_MAX) - SDFaceList::kSpare && first.reserve(2 * n) &&
                  ctx.scratch.reserve(n);
  first.count = ctx.scratch.count = 0;
  if (!ok) {
    first.freeMem();
    ctx.scratch.freeMem();
  }
  return ok;
}

void SDTree::signalMemory() {
  std::lock_guard<std::mutex> guard(memoryMutex);
  memorySignalled = true;
  memoryCond.notify_all();
}

bool SDTree::reserveWaiting(SDFaceList &list, int n) {
  if (list.reserve(n)) return true;
  if (!parallel) return false;
  ++memoryWaiters;
  for (;;) {
    bool signalled;
    {
      std::unique_lock<std::mutex> lock(memoryMutex);
      signalled = memoryCond.wait_for(lock, std::chrono::milliseconds(kMemoryWaitMs), [&] { return memorySignalled; });
    }
    // Posted jobs that have not started, and jobs whose thread runs a job
    // nested in them, give nothing back while every building thread waits.
    if (!signalled && buildingThreads.load() == memoryWaiters.load()) {
      // Every building thread waits for memory: only idle workers can give
      // any.
      uint64_t reclaimed = 0;
      for (auto &w : workers) {
        if (!w->tryClaim()) continue;
        SDThreadContext &idle = *contexts[size_t(w->threadIndex)];
        reclaimed += idle.memoryUsage();
        idle.releaseBuffers();
        w->release();
      }
      if (reclaimed == 0) {
        --memoryWaiters;
        return false;
      }
    }
    --memoryWaiters;
    if (list.reserve(n)) {
      if (memoryWaiters.load() == 0) {
        std::lock_guard<std::mutex> guard(memoryMutex);
        memorySignalled = false;
      }
      return true;
    }
    ++memoryWaiters;
  }
}

void SDTree::releaseSecondChild(int thread, SDFaceList *list, int n) {
  SDThreadContext &ctx = *contexts[size_t(thread)];
  list->count = std::max(0, list->count - n);
  if (list->count == 0 && list == &ctx.currentBuffer() && ctx.current > 0) --ctx.current;
}

} // namespace RTEngineTree
} // namespace LUtils
