// The jobs of a multi-threaded tree build.
#include "plugins/rtengine/RTEngine/tree/sd_build_data.h"

#include "plugins/rtengine/RTEngine/tree/sd_tree.h"

namespace LUtils {
inline namespace RTEngineTree {

namespace {
// Jobs running on this thread: a pool that runs a posted job on the posting
// thread nests it inside the job that handed it off.
thread_local int jobsOnThisThread = 0;
} // namespace

bool SDBuildData::tryClaim() {
  std::lock_guard<std::mutex> guard(tree->workerLock);
  const bool idle = busy == 0;
  busy = 1;
  return idle;
}

void SDBuildData::release() {
  std::lock_guard<std::mutex> guard(tree->workerLock);
  busy = 0;
}

void SDBuildData::start() {
  {
    std::lock_guard<std::mutex> guard(tree->workerLock);
    busy = 1;
    tree->done.addOne();
  }
  tree->threadManager->postJob(this, nullptr);
}

int SDBuildData::run(void *) {
  if (jobsOnThisThread++ == 0) ++tree->buildingThreads;
  tree->buildNode(node, nodeBox, faceBox, list, start_, count, level, threadIndex, progress, depth);
  SDThreadContext &ctx = *tree->contexts[size_t(threadIndex)];
  if (tree->memoryWaiters.load() <= 0) {
    if (list == &ctx.currentBuffer()) tree->releaseSecondChild(threadIndex, list, count);
  } else {
    // Another thread waits for memory: this context's goes back now.
    ctx.releaseBuffers();
    tree->signalMemory();
  }
  if (--jobsOnThisThread == 0) --tree->buildingThreads;
  std::lock_guard<std::mutex> guard(tree->workerLock);
  busy = 0;
  tree->done.finishOne();
  return 0;
}

} // namespace RTEngineTree
} // namespace LUtils
