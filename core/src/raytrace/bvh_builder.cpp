// Binned-SAH tree build: object splits over centroid bins, spatial splits over
// clipped references, deferred subtrees built in parallel, canonical layout.
#include "core/src/raytrace/bvh_builder.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "utils/threads/thread_manager.h"

namespace LUtils {

namespace {

constexpr int objectBins = 32;
constexpr int spatialBins = 16;
constexpr uint32_t maxLeafItems = 16;
constexpr uint32_t deferredMark = 0xFFFFFFFFu;
// Spatial splits are tried only where the object split's children overlap by
// more than this fraction of the root's area.
constexpr float spatialOverlap = 1e-5f;
// Below this many references a spatial split rarely pays for its clipping.
constexpr uint32_t minSpatialItems = 16;

struct Subtree {
  std::vector<BvhNode> nodes;
  std::vector<uint32_t> items;
};

struct Deferred {
  std::vector<BuildRef> refs;
  int depth;
  int budget;
  Subtree result;
};

void setBox(BvhNode &n, const StaticBox &b) {
  for (int k = 0; k < 3; k++) {
    n.bmin[k] = b.min[k];
    n.bmax[k] = b.max[k];
  }
}

struct SplitChoice {
  float cost = INFINITY;
  int axis = -1;
  int bin = -1;
  bool spatial = false;
  StaticBox left, right;
};

class Builder {
 public:
  Builder(const BvhBuildSettings &s, const RefSplitter *splitter, float rootArea, uint32_t deferLimit)
      : splitter_(splitter), rootArea_(rootArea), deferLimit_(deferLimit) {
    maxLevels_ = std::clamp(s.maxLevels, 1, 100);
    minLeafSize_ = s.minLeafSize > 0 ? s.minLeafSize : 0.0f;
    itemCost_ = s.faceLevelCoef > 0 ? 0.5f * s.faceLevelCoef : 1.0f;
  }

  std::vector<std::unique_ptr<Deferred>> deferred;

  void build(Subtree &st, uint32_t node, std::vector<BuildRef> &refs, int depth, int budget, bool allowDefer) {
    StaticBox box, cbox;
    box.makeEmpty();
    cbox.makeEmpty();
    for (const BuildRef &r : refs) {
      box.extend(r.box);
      cbox.extend((r.box.min + r.box.max) * 0.5f);
    }
    setBox(st.nodes[node], box);
    uint32_t n = uint32_t(refs.size());
    float diag = (box.max - box.min).length();
    if (n <= 1 || depth >= maxLevels_ || diag < minLeafSize_) return makeLeaf(st, node, refs);
    if (allowDefer && depth > 0 && n <= deferLimit_) {
      auto d = std::make_unique<Deferred>();
      d->refs = std::move(refs);
      d->depth = depth;
      d->budget = budget;
      st.nodes[node].index = uint32_t(deferred.size());
      st.nodes[node].countAxis = deferredMark;
      deferred.push_back(std::move(d));
      return;
    }

    float area = halfArea(box);
    SplitChoice best = objectSplit(refs, cbox);
    if (splitter_ && budget > 0 && best.axis >= 0 && n >= minSpatialItems &&
        halfArea(intersectBoxes(best.left, best.right)) > spatialOverlap * rootArea_)
      spatialSplit(refs, box, best);

    std::vector<BuildRef> left, right;
    float leafCost = itemCost_ * float(n);
    float splitCost = area > 0 ? 1.0f + itemCost_ * best.cost / area : INFINITY;
    bool split = best.axis >= 0 && (splitCost < leafCost || n > maxLeafItems);
    if (split) partition(refs, box, cbox, best, left, right);
    if (split && (left.empty() || right.empty())) {
      split = false;
      left.clear();
      right.clear();
    }
    if (!split) {
      if (n <= maxLeafItems) return makeLeaf(st, node, refs);
      // No plane separates the items (coincident centroids): halve in order.
      left.assign(refs.begin(), refs.begin() + n / 2);
      right.assign(refs.begin() + n / 2, refs.end());
      best.axis = 0;
    }
    int extra = int(left.size() + right.size()) - int(n);
    int rest = std::max(0, budget - extra);
    int leftBudget = int(int64_t(rest) * int64_t(left.size()) / int64_t(left.size() + right.size()));
    std::vector<BuildRef>().swap(refs);

    uint32_t first = uint32_t(st.nodes.size());
    st.nodes.resize(first + 2);
    st.nodes[node].index = first;
    st.nodes[node].countAxis = uint32_t(best.axis);
    build(st, first, left, depth + 1, leftBudget, allowDefer);
    build(st, first + 1, right, depth + 1, rest - leftBudget, allowDefer);
  }

 private:
  const RefSplitter *splitter_;
  float rootArea_;
  uint32_t deferLimit_;
  int maxLevels_;
  float minLeafSize_;
  float itemCost_;

  static void makeLeaf(Subtree &st, uint32_t node, const std::vector<BuildRef> &refs) {
    st.nodes[node].index = uint32_t(st.items.size());
    st.nodes[node].countAxis = uint32_t(refs.size()) << 2;
    for (const BuildRef &r : refs) st.items.push_back(r.item);
  }

  static int centroidBin(const BuildRef &r, int axis, float lo, float scale) {
    float c = (r.box.min[axis] + r.box.max[axis]) * 0.5f;
    int b = int((c - lo) * scale);
    return std::clamp(b, 0, objectBins - 1);
  }

  // Cost of every plane between bins: the references entering the bins left
  // of plane j and those leaving the bins right of it (the same counts for an
  // object split). Keeps the cheapest in `best`, with bin = the first right bin.
  static void sweepBins(const StaticBox *bins, const uint32_t *enter, const uint32_t *leave, int nb, int axis,
                        bool spatial, SplitChoice &best) {
    StaticBox rightBoxes[objectBins];
    uint32_t rightCount[objectBins];
    StaticBox acc;
    acc.makeEmpty();
    uint32_t cnt = 0;
    for (int i = nb - 1; i > 0; i--) {
      acc.extend(bins[i]);
      cnt += leave[i];
      rightBoxes[i] = acc;
      rightCount[i] = cnt;
    }
    acc.makeEmpty();
    cnt = 0;
    for (int j = 1; j < nb; j++) {
      acc.extend(bins[j - 1]);
      cnt += enter[j - 1];
      if (cnt == 0 || rightCount[j] == 0) continue;
      float cost = halfArea(acc) * float(cnt) + halfArea(rightBoxes[j]) * float(rightCount[j]);
      if (cost < best.cost) {
        best.cost = cost;
        best.axis = axis;
        best.bin = j;
        best.spatial = spatial;
        best.left = acc;
        best.right = rightBoxes[j];
      }
    }
  }

  // Best object split; cost is AL * NL + AR * NR.
  SplitChoice objectSplit(const std::vector<BuildRef> &refs, const StaticBox &cbox) const {
    SplitChoice best;
    for (int axis = 0; axis < 3; axis++) {
      float lo = cbox.min[axis], ext = cbox.max[axis] - lo;
      if (!(ext > 0)) continue;
      float scale = float(objectBins) / ext * 0.99999f;
      StaticBox bins[objectBins];
      uint32_t counts[objectBins] = {};
      for (auto &b : bins) b.makeEmpty();
      for (const BuildRef &r : refs) {
        int b = centroidBin(r, axis, lo, scale);
        bins[b].extend(r.box);
        counts[b]++;
      }
      sweepBins(bins, counts, counts, objectBins, axis, false, best);
    }
    return best;
  }

  static int spatialBin(float x, float lo, float scale) {
    return std::clamp(int((x - lo) * scale), 0, spatialBins - 1);
  }

  // Tried on the axis of the best object split only: clipping is the
  // expensive part of the build, and the other axes seldom win.
  void spatialSplit(const std::vector<BuildRef> &refs, const StaticBox &box, SplitChoice &best) const {
    const int axis = best.axis;
    float lo = box.min[axis], ext = box.max[axis] - lo;
    if (!(ext > 0)) return;
    float scale = float(spatialBins) / ext;
    float width = ext / float(spatialBins);
    StaticBox bins[spatialBins];
    uint32_t entry[spatialBins] = {}, exit[spatialBins] = {};
    for (auto &b : bins) b.makeEmpty();
    for (const BuildRef &r : refs) {
      if (splitter_->canSplit(r.item)) {
        int b0 = spatialBin(r.box.min[axis], lo, scale), b1 = spatialBin(r.box.max[axis], lo, scale);
        StaticBox cur = r.box;
        for (int b = b0; b < b1; b++) {
          StaticBox l, rr;
          splitter_->split(r.item, cur, axis, lo + float(b + 1) * width, l, rr);
          bins[b].extend(l);
          cur = rr;
        }
        bins[b1].extend(cur);
        entry[b0]++;
        exit[b1]++;
      } else {
        int b = spatialBin((r.box.min[axis] + r.box.max[axis]) * 0.5f, lo, scale);
        bins[b].extend(r.box);
        entry[b]++;
        exit[b]++;
      }
    }
    sweepBins(bins, entry, exit, spatialBins, axis, true, best);
  }

  void partition(std::vector<BuildRef> &refs, const StaticBox &box, const StaticBox &cbox, const SplitChoice &c,
                 std::vector<BuildRef> &left, std::vector<BuildRef> &right) const {
    int axis = c.axis;
    if (!c.spatial) {
      float lo = cbox.min[axis];
      float scale = float(objectBins) / (cbox.max[axis] - lo) * 0.99999f;
      for (const BuildRef &r : refs) (centroidBin(r, axis, lo, scale) < c.bin ? left : right).push_back(r);
      return;
    }
    float lo = box.min[axis], ext = box.max[axis] - lo;
    float scale = float(spatialBins) / ext;
    float pos = lo + float(c.bin) * (ext / float(spatialBins));
    for (const BuildRef &r : refs) {
      if (splitter_->canSplit(r.item)) {
        int b0 = spatialBin(r.box.min[axis], lo, scale), b1 = spatialBin(r.box.max[axis], lo, scale);
        if (b1 < c.bin) {
          left.push_back(r);
        } else if (b0 >= c.bin) {
          right.push_back(r);
        } else {
          BuildRef l{StaticBox(), r.item}, rr{StaticBox(), r.item};
          splitter_->split(r.item, r.box, axis, pos, l.box, rr.box);
          if (!l.box.isEmpty()) left.push_back(l);
          if (!rr.box.isEmpty()) right.push_back(rr);
        }
      } else {
        int b = spatialBin((r.box.min[axis] + r.box.max[axis]) * 0.5f, lo, scale);
        (b < c.bin ? left : right).push_back(r);
      }
    }
  }
};

// Runs the deferred subtrees on the thread manager's threads, each thread
// taking the next unbuilt one.
class DeferredJob : public MultiThreaded {
 public:
  DeferredJob(Builder &b) : builder_(b) {}
  void threadProc(int *abortFlag, int *progress, int, int) override {
    (void)abortFlag;
    for (;;) {
      size_t i = next_.fetch_add(1);
      if (i >= builder_.deferred.size()) return;
      buildOne(*builder_.deferred[i]);
      if (progress) (*progress)++;
    }
  }
  void buildOne(Deferred &d) {
    d.result.nodes.resize(1);
    builder_.build(d.result, 0, d.refs, d.depth, d.budget, false);
  }

 private:
  Builder &builder_;
  std::atomic<size_t> next_{0};
};

void flatten(const Subtree &root, const Builder &b, Bvh &out) {
  struct Item {
    const Subtree *st;
    uint32_t local;
    uint32_t outIndex;
    int depth;
  };
  out.nodes.assign(1, BvhNode());
  std::vector<Item> stack{{&root, 0, 0, 1}};
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    const BvhNode *n = &it.st->nodes[it.local];
    if (n->countAxis == deferredMark) {
      it.st = &b.deferred[n->index]->result;
      it.local = 0;
      n = &it.st->nodes[0];
    }
    out.depth = std::max(out.depth, it.depth);
    BvhNode o = *n;
    if (n->isLeaf()) {
      o.index = uint32_t(out.items.size());
      out.items.insert(out.items.end(), it.st->items.begin() + n->index,
                       it.st->items.begin() + n->index + n->count());
    } else {
      o.index = uint32_t(out.nodes.size());
      out.nodes.resize(out.nodes.size() + 2);
      stack.push_back({it.st, n->index + 1, o.index + 1, it.depth + 1});
      stack.push_back({it.st, n->index, o.index, it.depth + 1});
    }
    out.nodes[it.outIndex] = o;
  }
}

} // namespace

void buildBvh(std::vector<BuildRef> &&refs, const BvhBuildSettings &settings, const RefSplitter *splitter,
              int threadCount, ThreadManager *threadManager, ProgressCallback *progress, Bvh &out) {
  out.clear();
  if (refs.empty()) return;
  StaticBox bounds;
  bounds.makeEmpty();
  for (const BuildRef &r : refs) bounds.extend(r.box);
  bool parallel = threadCount > 1 && threadManager;
  uint32_t n = uint32_t(refs.size());
  uint32_t deferLimit = parallel ? std::max<uint32_t>(512, n / uint32_t(threadCount * 4)) : 0;
  // Spatial splits may add at most a third more references.
  int budget = splitter ? int(n / 3) : 0;
  Builder builder(settings, splitter, halfArea(bounds), deferLimit);
  Subtree root;
  root.nodes.resize(1);
  builder.build(root, 0, refs, 0, budget, parallel);
  if (!builder.deferred.empty()) {
    DeferredJob job(builder);
    threadManager->run(threadCount, &job, progress, 0);
    // An aborted run skips slices; the tree is still completed here.
    for (auto &d : builder.deferred)
      if (d->result.nodes.empty()) job.buildOne(*d);
  }
  flatten(root, builder, out);
  out.bounds = bounds;
}

} // namespace LUtils
