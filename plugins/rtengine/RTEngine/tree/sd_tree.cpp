// The triangle tree's face intake, build driver, leaf array and memory.
#include "plugins/rtengine/RTEngine/tree/sd_tree.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "plugins/rtengine/RTEngine/tree/sd_split.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {
inline namespace RTEngineTree {

namespace {

// Normals shorter than this make a face degenerate.
constexpr float kMinNormalLength = 1e-12f;
// The face preparation looks for an abort once every this many faces.
constexpr int kAbortPollFaces = 5000;
constexpr double kMegabyte = 1048576.0;
// std::aligned_alloc wants a size that is a multiple of the alignment, so flattenLeaves rounds its
// byte count up to this.
constexpr size_t kLeafArrayAlign = 16;

Vector edge(const Vector &from, const Vector &to) {
  return Vector(float(double(to.x) - from.x), float(double(to.y) - from.y), float(double(to.z) - from.z));
}

// Undoes edge() up to float rounding, so a box rebuilt from a prepared face can differ from the
// first one in the last bits.
Vector vertex(const Vector &from, const Vector &along) {
  return Vector(float(double(from.x) + along.x), float(double(from.y) + along.y), float(double(from.z) + along.z));
}

} // namespace

SDTree::SDTree() = default;

SDTree::~SDTree() { freeAll(); }

// The face is stored with its second and third corners in e1 and e2; buildTree turns them into
// edges later. Corners (1,0,0), (3,0,0), (1,2,0) give a = (2,0,0), b = (0,2,0) and a normal of
// length 4, yet e1 stays (3,0,0) until that build makes it (2,0,0).
SDFace *SDTree::addFace(const SDFaceRecord &record) {
  const float *v = record.vertices;
  double a[3], b[3];
  for (int k = 0; k < 3; ++k) {
    a[k] = double(v[3 + k]) - v[k];
    b[k] = double(v[6 + k]) - v[k];
  }
  const double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const float length = float(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
  // The finite test is needed beside the length test because a NaN length compares false with the
  // minimum.
  if (!std::isfinite(length) || length < kMinNormalLength) return nullptr;
  SDFace *f = faces.newElement();
  f->owner = record.owner;
  f->tag = record.tag;
  f->unset = record.unset;
  f->p0 = Vector(v[0], v[1], v[2]);
  f->e1 = Vector(v[3], v[4], v[5]);
  f->e2 = Vector(v[6], v[7], v[8]);
  return f;
}

void SDTree::buildInParallel(SDFaceList &list, ProgressCallback *progress) {
  // Worker i is made with index i, which selects the context whose lists it builds in, so both
  // vectors must have the same size.
  if (workers.size() != contexts.size()) {
    workers.clear();
    for (size_t i = 0; i < contexts.size(); ++i) workers.push_back(std::make_unique<SDBuildData>(this, int(i)));
  }
  for (auto &w : workers) w->busy = 0;
  if (progress) progress->DumpMsg(0, MSG_THREADS, "Creating 'done' event.\n");
  done.start(0);
  // reserveWaiting compares these two counters to see whether every building thread is waiting, so
  // both start from zero. A signal left set by an earlier build would end the first wait at once.
  memoryWaiters.store(0);
  buildingThreads.store(0);
  memorySignalled = false;
  if (progress) progress->DumpMsg(0, MSG_THREADS, "Starting first thread.\n");
  SDTreeNode *top = nullptr;
  nodes.take(1, &top);
  root = top;
  // The parallel build starts its root at level 1 and depth 1.
  SDBuildData &first = *workers[0];
  first.busy = 1;
  first.node = root;
  first.nodeBox = first.faceBox = sceneBox;
  first.list = &list;
  first.start_ = 0;
  first.count = list.count;
  first.level = 1;
  first.depth = 1;
  first.progress = progress;
  first.start();
  if (progress) progress->DumpMsg(0, MSG_THREADS, "Waiting for thread completion.\n");
  while (done.isPending(kDriverPollMs)) {
    if (!progress) continue;
    progress->ProcessMessages();
    // This counts face references in leaves, not leaves. A face cut by a split plane is counted on
    // both sides, so the progress can pass the total of n.
    int leaves;
    {
      SectionGuard<SpinCriticalSection> guard(leafLock);
      leaves = leafRefs.count();
    }
    progress->SetProgress(leaves);
    // The node builds look at GetAbort, not CheckForAbort, so the request has to be passed on here
    // for them to stop.
    if (progress->CheckForAbort()) progress->SetAbort(1);
  }
  if (progress) progress->DumpMsg(0, MSG_THREADS, "Releasing thread resources.\n");
  for (auto &c : contexts) {
    c->releaseBuffers();
    c->cutToOne();
  }
  parallel = false;
}

void SDTree::buildTree(ProgressCallback *progress, ThreadManager *manager, unsigned threadCount) {
  reset();
  aborted.store(false);
  threadManager = manager;
  // Thread 0's context holds the whole build even without a thread count.
  const size_t wanted = threadCount > 0 ? threadCount : 1;
  if (contexts.size() != wanted) {
    contexts.clear();
    for (size_t i = 0; i < wanted; ++i) contexts.push_back(std::make_unique<SDThreadContext>());
  }
  const int n = faces.count();
  if (n < 1) return;
  for (auto &c : contexts) c->cutToOne();
  if (progress) {
    progress->SetProgress(0);
    progress->SetTotal(n);
  }
  if (multiThreaded && progress) {
    const int64_t bytes = int64_t(n) * int64_t(sizeof(SDFace *));
    progress->DumpMsg(0, MSG_THREADS, "Creating and initializing %i thread(s).\n", int(contexts.size()));
    progress->DumpMsg(0, MSG_THREADS, "Allocating memory for build data of %i faces (%i bytes, %.1f MB).\n", n,
                      int(bytes < INT_MAX ? bytes : INT_MAX), double(bytes) / kMegabyte);
  }
  if (progress) progress->DumpMsg(0, MSG_THREADS, "Initializing face build data.\n");
  faces.rewind();
  SDThreadContext &first = *contexts[0];
  // The sum is done in 64 bits because 2 * n could overflow an int. The buffer takes second
  // children, while the scratch list holds the root's n entries.
  const bool reserved = int64_t(n) * 2 <= int64_t(INT_MAX) - SDFaceList::kSpare &&
                        first.currentBuffer().reserve(2 * n) && first.scratch.reserve(n);
  if (!reserved) {
    first.releaseBuffers();
    if (progress) progress->DumpMsg(0, MSG_THREADS, "Cannot allocate enough memory for first build thread!\n");
    return;
  }
  first.currentBuffer().count = 0;
  // The root's list is the scratch list itself, into which buildNode also partitions first
  // children. The root's entries are therefore overwritten as the build descends.
  SDFaceList &list = first.scratch;
  list.count = 0;
  for (int counter = n - 1; counter >= 0; --counter) {
    SDFace *f = faces.next();
    if (!f) break;
    // Faces an earlier build prepared already hold their edges.
    const bool prepared = n - 1 - counter < preparedFaces;
    SDBox box;
    box.grow(f->p0);
    box.grow(prepared ? vertex(f->p0, f->e1) : f->e1);
    box.grow(prepared ? vertex(f->p0, f->e2) : f->e2);
    list.set(list.count++, box, f);
    sceneBox.grow(box);
    // The box above needs the corners, so they are replaced by edges only now. Doing this twice
    // would subtract p0 twice.
    if (!prepared) {
      f->e1 = edge(f->p0, f->e1);
      f->e2 = edge(f->p0, f->e2);
    }
    // Faces not prepared when an abort comes stay out of the tree.
    if (counter % kAbortPollFaces == 0 && progress && progress->CheckForAbort()) break;
  }
  // An abort can stop this pass before the faces an earlier build prepared. With 12000 prepared
  // faces the first poll comes at counter 10000, after 2000 faces; the maximum keeps 12000, so the
  // rest are not converted again.
  preparedFaces = std::max(preparedFaces, list.count);
  if (progress) progress->reserved1();

  parallel = multiThreaded && threadManager && contexts.size() > 1;
  if (parallel) {
    buildInParallel(list, progress);
  } else {
    // The whole tree is built on the calling thread, in context 0.
    SDTreeNode *top = nullptr;
    nodes.take(1, &top);
    root = top;
    buildNode(root, sceneBox, sceneBox, &list, 0, list.count, 0, 0, progress, 0);
    first.releaseBuffers();
  }

  // An aborted build skips the flattening but counts as flattened here, which keeps the memory
  // message out of the log; the test below still drops the tree.
  const bool flattened = aborted.load() || flattenLeaves();
  if (progress) progress->reserved2();
  if (!flattened && progress) progress->DumpMsg(0, MSG_THREADS, "Not enough memory to save faces for rendering!\n");
  if (!flattened || aborted.load()) {
    reset();
    return;
  }
  for (auto &c : contexts) {
    c->releaseBuffers();
    // A step down moves three entries up the stack. For a maxDepth of 20 this makes 85 entries,
    // where the walk needs at most 61.
    c->rayStack.assign(size_t(maxDepth) * 4 + 5, SDRayList());
  }
  if (!progress) return;
  // memoryUsage below takes leafLock while this lock is held, so code holding leafLock must not
  // wait for statsLock.
  SectionGuard<SpinCriticalSection> guard(statsLock);
  const float leaves = float(leafCount);
  progress->DumpMsg(0, MSG_INFO, "SDTree statistics:\n");
  progress->IncMsgIndent();
  progress->DumpMsg(0, MSG_INFO, "Total number of faces stored: %i\n", n);
  progress->DumpMsg(0, MSG_INFO, "Max tree depth: %i\n", int(maxDepth));
  progress->DumpMsg(0, MSG_INFO, "Average tree depth: %g\n", leafCount ? double(float(levelSum) / leaves) : 0.0);
  progress->DumpMsg(0, MSG_INFO, "Number of tree nodes: %i\n", int(nodes.count()));
  progress->DumpMsg(0, MSG_INFO, "Number of tree faces: %i\n", treeFaces);
  progress->DumpMsg(0, MSG_INFO, "Number of tree leafs: %i\n", leafCount);
  progress->DumpMsg(0, MSG_INFO, "Average faces/leaf: %g\n", leafCount ? double(float(treeFaces) / leaves) : 0.0);
  progress->DumpMsg(0, MSG_INFO, "Memory usage: %.2f MB\n", double(memoryUsage()) / kMegabyte);
  progress->DecMsgIndent();
}

// Copies the references in pool order, because each leaf stores the position of its first face in
// that order. No references at all is a success with a null array.
bool SDTree::flattenLeaves() {
  SectionGuard<SpinCriticalSection> guard(leafLock);
  const int total = leafRefs.count();
  SDFace **array = nullptr;
  if (total > 0) {
    // With 8-byte pointers, 3 references take 24 bytes and are rounded up to 32.
    const size_t bytes = (size_t(total) * sizeof(SDFace *) + kLeafArrayAlign - 1) / kLeafArrayAlign * kLeafArrayAlign;
    array = static_cast<SDFace **>(std::aligned_alloc(kLeafArrayAlign, bytes));
    if (array) {
      auto cursor = leafRefs.cursor();
      for (int i = 0; i < total; ++i) array[i] = *cursor.next();
    }
  }
  // The pool goes whether or not the array could be had.
  leafRefs.clear();
  const bool ok = total == 0 || array;
  treeFaceArray = array;
  treeFaces = ok ? total : 0;
  return ok;
}

void SDTree::freeLeafArray() {
  std::free(treeFaceArray);
  treeFaceArray = nullptr;
  treeFaces = 0;
}

// preparedFaces is left alone, since the stored faces stay and still hold edges.
void SDTree::reset() {
  {
    SectionGuard<SpinCriticalSection> guard(leafLock);
    nodes.clear();
    leafRefs.clear();
    freeLeafArray();
  }
  {
    SectionGuard<SpinCriticalSection> guard(statsLock);
    maxDepth = 0;
    leafCount = 0;
    levelSum = 0;
  }
  root = nullptr;
  sceneBox = SDBox::empty();
}

void SDTree::freeAll() {
  faces.clear();
  // Faces added after this hold corners again, so a count left over would make the next build read
  // them as edges.
  preparedFaces = 0;
  reset();
  for (auto &c : contexts) c->releaseBuffers();
}

uint64_t SDTree::memoryUsage() {
  SectionGuard<SpinCriticalSection> guard(leafLock);
  uint64_t bytes = faces.memoryUsage() + nodes.memoryUsage() + leafRefs.memoryUsage();
  for (const auto &c : contexts) bytes += sizeof(SDThreadContext) + c->memoryUsage();
  return bytes + uint64_t(treeFaces) * sizeof(SDFace *);
}

} // namespace RTEngineTree
} // namespace LUtils
