// SDBuildData: one build thread of a multi-threaded tree build: the job it
// runs (a sub-tree: its node, boxes, face list, level and depth) and whether
// it is taken.
#pragma once

#include "plugins/rtengine/RTEngine/tree/sd_box.h"
#include "utils/threads/thread_manager.h"

namespace LUtils {

class ProgressCallback;

inline namespace RTEngineTree {

class SDFaceList;
class SDTree;
struct SDTreeNode;

// One per build context, owned by the tree. `busy` is read and changed only
// under the tree's worker lock: set from the moment a worker is claimed
// until its job has ended, so a context is used by one thread at a time.
class SDBuildData : public ThreadProcedure {
public:
  SDBuildData(SDTree *tree, int index) : tree(tree), threadIndex(index) {}

  // Takes an idle worker: true when it was idle.
  bool tryClaim();
  // Gives a claimed worker back without a job.
  void release();
  // Counts the job in the build's completion event and posts it.
  void start();
  // The job: builds the sub-tree, gives the memory back, ends.
  int run(void *) override;

  SDTree *tree;
  int threadIndex;
  ProgressCallback *progress = nullptr;
  SDTreeNode *node = nullptr;
  SDBox nodeBox, faceBox;
  SDFaceList *list = nullptr;
  int start_ = 0;
  int count = 0;
  int level = 0;
  int depth = 0;
  int busy = 0;
};

} // namespace RTEngineTree
} // namespace LUtils
