// Binned-SAH build of the wide trees: object splits over centroid bins,
// spatial splits over clipped references, a node's eight children found by
// splitting its largest child first, large subtrees as tasks and large
// ranges binned and partitioned by parallel loops.
#include "core/src/raytrace/bvh_builder.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

namespace LUtils {

namespace {

constexpr int objectBins = 32;
constexpr int spatialBins = 16;
// Spatial splits are tried only where the object split's children overlap by
// more than this fraction of the root's area.
constexpr float spatialOverlap = 1e-5f;
// Below this many references a spatial split rarely pays for its clipping.
constexpr uint32_t minSpatialItems = 16;
// Ranges at least this long are binned, measured and partitioned by
// parallel loops over chunks of chunkOf(their length): at least minChunkRefs,
// at most maxChunks of them (each has bins of its own, which the loop's owner
// makes and merges alone). Both depend on the length alone, so that the tree
// never depends on the number of threads; the first splits of a build are
// its longest wait, so they go parallel early and in small chunks.
constexpr uint32_t parallelRefs = 1u << 13;
constexpr uint32_t minChunkRefs = 1u << 11;
constexpr uint32_t maxChunks = 64;

// From this length a partition writes its sides past the caches: they are
// larger than the caches hold, and a store that misses the caches would first
// read the line it fills.
constexpr uint32_t streamRefs = 1u << 18;

// A reference stored past the caches (16-byte aligned `to`).
inline void streamRef(BuildRef *to, const BuildRef &from) {
  static_assert(sizeof(BuildRef) == 32, "two 16-byte stores");
  const __m128i *in = reinterpret_cast<const __m128i *>(&from);
  __m128i *out = reinterpret_cast<__m128i *>(to);
  _mm_stream_si128(out, _mm_loadu_si128(in));
  _mm_stream_si128(out + 1, _mm_loadu_si128(in + 1));
}

size_t chunkOf(uint32_t refs) { return std::max<size_t>(minChunkRefs, (size_t(refs) + maxChunks - 1) / maxChunks); }
size_t chunksOf(uint32_t refs) { return (refs + chunkOf(refs) - 1) / chunkOf(refs); }

// Subtrees of fewer references are built inside their parent's task.
constexpr uint32_t minTaskRefs = 1024;
// A child reference naming the tree of another task until the pieces are
// joined.
constexpr uint64_t pieceBit = uint64_t(1) << 62;

// References [begin, end) of the build's array, or of the same places in the
// second buffer (`second`: where a parallel partition left them); [end, cap)
// is room for the copies spatial splits make. `depth` counts the binary
// splits above.
struct Range {
  uint32_t begin, end, cap;
  StaticBox box, cbox;
  int depth;
  bool second = false;
  uint32_t size() const { return end - begin; }
};

struct Split {
  enum Kind { leaf, object, spatial, median } kind = leaf;
  bool whole = false; // the cost model would rather make the range a leaf
  int axis = -1;
  int bin = 0;
  float cost = INFINITY;
  uint32_t nl = 0, nr = 0;
  StaticBox lbox, rbox;
  // An object split of a range long enough for the parallel partition: the
  // left side's references in each of its chunks, as binned.
  std::vector<uint32_t> chunkLefts;
};

StaticBox boxOf(__m128 lo, __m128 hi) {
  alignas(16) float l[4], h[4];
  _mm_store_ps(l, lo);
  _mm_store_ps(h, hi);
  StaticBox b;
  b.min.set(l[0], l[1], l[2]);
  b.max.set(h[0], h[1], h[2]);
  return b;
}

// Centroid bins per axis over a range's centroid box: fewer for small ranges,
// whose best plane a few bins find as well. An axis along which every
// centroid lies at one place has no bins.
class BinMap {
public:
  BinMap(const StaticBox &cbox, uint32_t refs) : count(int(std::min<uint32_t>(objectBins, 4 + refs / 20))) {
    alignas(16) float lo[4] = {0, 0, 0, 0}, scale[4] = {0, 0, 0, 0};
    for (int k = 0; k < 3; k++) {
      float ext = cbox.max[k] - cbox.min[k];
      float s = float(count) / ext * 0.99999f;
      valid[k] = ext > 0 && std::isfinite(s);
      lo[k] = cbox.min[k];
      scale[k] = valid[k] ? s : 0.0f;
    }
    for (int k = 0; k < 4; k++) {
      lo_[k] = lo[k];
      scale_[k] = scale[k];
    }
    vlo_ = _mm_load_ps(lo);
    vscale_ = _mm_load_ps(scale);
    vlast_ = _mm_set1_ps(float(count - 1));
  }
  // The bins of a centroid on the three axes (clamped before the
  // conversion, the way bin() does it), in lanes 0 to 2.
  __m128i bins(__m128 c) const {
    __m128 x = _mm_mul_ps(_mm_sub_ps(c, vlo_), vscale_);
    x = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), vlast_);
    return _mm_cvttps_epi32(x);
  }
  // The bin of a reference on one axis: the same operations on that lane.
  int bin(const BuildRef &r, int axis) const {
    float c = (r.box.min[axis] + r.box.max[axis]) * 0.5f;
    float x = (c - lo_[axis]) * scale_[axis];
    x = x > 0.0f ? x : 0.0f;
    const float last = float(count - 1);
    x = x < last ? x : last;
    return int(x);
  }

  const int count;
  bool valid[3];

private:
  float lo_[4], scale_[4];
  __m128 vlo_, vscale_, vlast_;
};

// Boxes and counts of the references in each bin. The sides' centroid
// boxes are measured after the partition, one pass over the references
// instead of two more bin updates per reference and axis.
struct Bins {
  int count;
  __m128 lo[3][objectBins], hi[3][objectBins];
  uint32_t refs[3][objectBins];

  explicit Bins(int n = objectBins) : count(n) {
    const __m128 big = _mm_set1_ps(INFINITY), small = _mm_set1_ps(-INFINITY);
    for (int a = 0; a < 3; a++)
      for (int i = 0; i < count; i++) {
        lo[a][i] = big;
        hi[a][i] = small;
        refs[a][i] = 0;
      }
  }
  void add(const BuildRef *r, size_t n, const BinMap &map) {
    for (size_t k = 0; k < n; k++) put(r[k], map);
  }
  void put(const BuildRef &r, const BinMap &map) {
    __m128 l = loadMin(r), h = loadMax(r);
    __m128 c = _mm_mul_ps(_mm_add_ps(l, h), _mm_set1_ps(0.5f));
    // The lanes are taken out in registers: read back from memory, a
    // vector store's lanes would wait for the store to complete.
    const __m128i b = map.bins(c);
    update(0, _mm_cvtsi128_si32(b), l, h);
    update(1, _mm_cvtsi128_si32(_mm_shuffle_epi32(b, _MM_SHUFFLE(1, 1, 1, 1))), l, h);
    update(2, _mm_cvtsi128_si32(_mm_shuffle_epi32(b, _MM_SHUFFLE(2, 2, 2, 2))), l, h);
  }
  void update(int a, int i, __m128 l, __m128 h) {
    lo[a][i] = _mm_min_ps(lo[a][i], l);
    hi[a][i] = _mm_max_ps(hi[a][i], h);
    refs[a][i]++;
  }
  void merge(const Bins &o) {
    for (int a = 0; a < 3; a++)
      for (int i = 0; i < count; i++) {
        lo[a][i] = _mm_min_ps(lo[a][i], o.lo[a][i]);
        hi[a][i] = _mm_max_ps(hi[a][i], o.hi[a][i]);
        refs[a][i] += o.refs[a][i];
      }
  }
};

// Half the surface area of the box lo..hi (lanes 0 to 2).
inline float halfArea4(__m128 lo, __m128 hi) {
  __m128 d = _mm_sub_ps(hi, lo);
  __m128 p = _mm_mul_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 0, 2, 1)));
  __m128 sum = _mm_add_ss(_mm_add_ss(p, _mm_shuffle_ps(p, p, 1)), _mm_movehl_ps(p, p));
  return _mm_cvtss_f32(sum);
}

// The bins of one axis as a sweep reads them: boxes and the references
// entering and leaving each bin.
struct BinRow {
  const __m128 *lo, *hi;
  const uint32_t *enter, *leave;
  int count;
};

WideNode emptyNode() {
  WideNode n;
  for (int i = 0; i < wideArity; i++) {
    for (int k = 0; k < 3; k++) {
      n.box[k][i] = INFINITY;
      n.box[3 + k][i] = -INFINITY;
    }
    n.child[i] = WideRef::leaf(0, 0);
  }
  return n;
}

// The nodes one task made; child references inside are local to the piece
// or name another piece (pieceBit) until the pieces are joined. In the
// stores' memory, so that a build reuses the last one's as its pieces grow.
struct Piece {
  uint32_t index = 0;
  uint64_t root = WideRef::leaf(0, 0);
  StoreVector<WideNode> nodes;
  // The pieces its nodes name: (node * wideArity + lane, piece), in the
  // order they were made.
  std::vector<std::pair<uint64_t, uint32_t>> named;
};

class WideBuilder {
public:
  WideBuilder(BuildTasks &tasks, BuildRefs &refs, uint32_t count, const BvhBuildSettings &s,
              const RefSplitter *splitter, const LeafShape &shape)
      : tasks_(tasks), refs_(refs), splitter_(splitter), shape_(shape) {
    maxLevels_ = std::clamp(s.maxLevels, 1, 100);
    minLeafSize_ = s.minLeafSize > 0 ? s.minLeafSize : 0.0f;
    itemCost_ = s.faceLevelCoef > 0 ? 0.5f * s.faceLevelCoef : 1.0f;
    taskRefs_ = std::max(minTaskRefs, count / 256);
    if (count >= parallelRefs) scratch_.resize(refs.size());
    buffers_[0] = refs_.data();
    buffers_[1] = scratch_.data();
  }

  // Builds everything under `all` (its boxes measured here, unless the
  // caller's `measured` gives them) into the pieces; returns the root piece.
  Piece *build(Range &all, const RefBounds *measured) {
    Piece *root = newPiece();
    tasks_.run([this, root, &all, measured] {
      if (measured)
        setBoxes(all, *measured);
      else
        measure(all);
      rootArea_ = halfArea(all.box);
      root->root = subtree(*root, all, decide(all));
    });
    return root;
  }

  std::deque<Piece> &pieces() { return pieces_; }

private:
  BuildTasks &tasks_;
  BuildRefs &refs_;
  BuildRefs scratch_; // the parallel partition's second buffer
  BuildRef *buffers_[2]; // refs_ and scratch_
  const RefSplitter *splitter_;
  LeafShape shape_;
  float rootArea_ = 0.0f;
  int maxLevels_;
  float minLeafSize_;
  float itemCost_;
  uint32_t taskRefs_;
  std::mutex pieceLock_;
  std::deque<Piece> pieces_; // grows while tasks run; elements never move

  Piece *newPiece() {
    std::lock_guard<std::mutex> g(pieceLock_);
    pieces_.emplace_back();
    pieces_.back().index = uint32_t(pieces_.size() - 1);
    return &pieces_.back();
  }

  float blocks(uint32_t n) const { return float((n + shape_.block - 1) / shape_.block); }

  // The buffer that holds a range's references.
  BuildRef *refsOf(const Range &r) const { return buffers_[r.second ? 1 : 0]; }

  // A leaf's reference; a leaf the partitions left in the second buffer goes
  // back to the build's array, where the tree's leaves are read.
  uint64_t leaf(const Range &r) {
    if (r.second)
      std::memcpy(refs_.data() + r.begin, buffers_[1] + r.begin, size_t(r.size()) * sizeof(BuildRef));
    return WideRef::leaf(r.begin, r.size());
  }

  // One item, too deep or too small to split.
  bool mustStayWhole(const Range &r) const {
    return r.size() <= 1 || r.depth >= maxLevels_ || (r.box.max - r.box.min).length() < minLeafSize_;
  }

  // The best split of a range and whether the cost model would rather keep
  // it whole; kind leaf when it must stay whole (one item, too deep, too
  // small) or holds no more than one block.
  Split decide(const Range &r) const {
    Split s;
    uint32_t n = r.size();
    if (mustStayWhole(r)) return s;
    if (n <= shape_.block) {
      s.whole = true;
      return s;
    }
    objectSplit(r, s);
    if (splitter_ && s.kind == Split::object && r.cap > r.end && n >= minSpatialItems &&
        halfArea(intersectBoxes(s.lbox, s.rbox)) > spatialOverlap * rootArea_)
      spatialSplit(r, s);
    if (s.kind == Split::leaf) {
      // No plane separates the items (coincident centroids): halve in order.
      s.kind = Split::median;
      s.axis = 0;
      s.whole = n <= shape_.maxItems;
      return s;
    }
    float area = halfArea(r.box);
    float leafCost = itemCost_ * blocks(n);
    float splitCost = area > 0 ? 1.0f + itemCost_ * s.cost / area : INFINITY;
    s.whole = n <= shape_.maxItems && !(splitCost < leafCost);
    return s;
  }

  // Cost of every plane between bins: the references entering the bins left
  // of plane j and those leaving the bins right of it (the same counts for an
  // object split). Keeps the cheapest in `s`, with bin = the first right bin.
  void sweep(const BinRow &b, int axis, Split::Kind kind, Split &s) const {
    const __m128 big = _mm_set1_ps(INFINITY), small = _mm_set1_ps(-INFINITY);
    float rightArea[objectBins];
    uint32_t rightCount[objectBins];
    __m128 lo = big, hi = small;
    uint32_t cnt = 0;
    for (int i = b.count - 1; i > 0; i--) {
      lo = _mm_min_ps(lo, b.lo[i]);
      hi = _mm_max_ps(hi, b.hi[i]);
      cnt += b.leave[i];
      rightArea[i] = halfArea4(lo, hi);
      rightCount[i] = cnt;
    }
    lo = big;
    hi = small;
    cnt = 0;
    int plane = -1;
    float cost = s.cost;
    for (int j = 1; j < b.count; j++) {
      lo = _mm_min_ps(lo, b.lo[j - 1]);
      hi = _mm_max_ps(hi, b.hi[j - 1]);
      cnt += b.enter[j - 1];
      if (cnt == 0 || rightCount[j] == 0) continue;
      float c = halfArea4(lo, hi) * blocks(cnt) + rightArea[j] * blocks(rightCount[j]);
      if (c < cost) {
        cost = c;
        plane = j;
      }
    }
    if (plane < 0) return;
    __m128 l[2] = {big, small}, r[2] = {big, small};
    uint32_t nl = 0, nr = 0;
    for (int i = 0; i < b.count; i++) {
      __m128 *side = i < plane ? l : r;
      side[0] = _mm_min_ps(side[0], b.lo[i]);
      side[1] = _mm_max_ps(side[1], b.hi[i]);
      (i < plane ? nl : nr) += i < plane ? b.enter[i] : b.leave[i];
    }
    s.cost = cost;
    s.axis = axis;
    s.bin = plane;
    s.kind = kind;
    s.nl = nl;
    s.nr = nr;
    s.lbox = boxOf(l[0], l[1]);
    s.rbox = boxOf(r[0], r[1]);
  }

  // A long range is binned by the chunks its partition will use, and each
  // chunk's counts give the chosen plane's left references in that chunk.
  void objectSplit(const Range &r, Split &s) const {
    BinMap map(r.cbox, r.size());
    if (!map.valid[0] && !map.valid[1] && !map.valid[2]) return;
    Bins bins(map.count);
    const BuildRef *first = refsOf(r) + r.begin;
    std::vector<Bins> parts;
    if (r.size() >= parallelRefs) {
      const size_t chunk = chunkOf(r.size());
      parts.assign(chunksOf(r.size()), Bins(map.count));
      tasks_.parallelFor(parts.size(), [&](size_t c) {
        const size_t b = c * chunk, e = std::min<size_t>(r.size(), b + chunk);
        parts[c].add(first + b, e - b, map);
      });
      for (const Bins &p : parts) bins.merge(p);
    } else {
      bins.add(first, r.size(), map);
    }
    for (int a = 0; a < 3; a++) {
      if (!map.valid[a]) continue;
      BinRow row{bins.lo[a], bins.hi[a], bins.refs[a], bins.refs[a], map.count};
      sweep(row, a, Split::object, s);
    }
    if (s.kind == Split::object && !parts.empty()) {
      s.chunkLefts.assign(parts.size(), 0);
      for (size_t c = 0; c < parts.size(); c++)
        for (int i = 0; i < s.bin; i++) s.chunkLefts[c] += parts[c].refs[s.axis][i];
    }
  }

  static int spatialBin(float x, float lo, float scale) {
    return std::clamp(int((x - lo) * scale), 0, spatialBins - 1);
  }

  // Tried on the axis of the best object split only: clipping is the
  // expensive part of the build, and the other axes seldom win. Taken only
  // when the copies it makes fit the range's room.
  void spatialSplit(const Range &r, Split &s) const {
    const int axis = s.axis;
    float lo = r.box.min[axis], ext = r.box.max[axis] - lo;
    if (!(ext > 0)) return;
    float scale = float(spatialBins) / ext;
    float width = ext / float(spatialBins);
    StaticBox bins[spatialBins];
    uint32_t entry[spatialBins] = {}, exit[spatialBins] = {};
    for (auto &b : bins) b.makeEmpty();
    const BuildRef *a = refsOf(r);
    for (uint32_t k = r.begin; k < r.end; k++) {
      const BuildRef &ref = a[k];
      if (splitter_->canSplit(ref.item)) {
        int b0 = spatialBin(ref.box.min[axis], lo, scale), b1 = spatialBin(ref.box.max[axis], lo, scale);
        StaticBox cur = ref.box;
        for (int b = b0; b < b1; b++) {
          StaticBox l, rr;
          splitter_->split(ref.item, cur, axis, lo + float(b + 1) * width, l, rr);
          bins[b].extend(l);
          cur = rr;
        }
        bins[b1].extend(cur);
        entry[b0]++;
        exit[b1]++;
      } else {
        int b = spatialBin((ref.box.min[axis] + ref.box.max[axis]) * 0.5f, lo, scale);
        bins[b].extend(ref.box);
        entry[b]++;
        exit[b]++;
      }
    }
    __m128 blo[spatialBins], bhi[spatialBins];
    for (int i = 0; i < spatialBins; i++) {
      blo[i] = _mm_setr_ps(bins[i].min.x, bins[i].min.y, bins[i].min.z, 0.0f);
      bhi[i] = _mm_setr_ps(bins[i].max.x, bins[i].max.y, bins[i].max.z, 0.0f);
    }
    Split t = s;
    sweep(BinRow{blo, bhi, entry, exit, spatialBins}, axis, Split::spatial, t);
    if (t.kind == Split::spatial && t.nl + t.nr <= r.cap - r.begin) s = t;
  }

  bool goesLeft(const BuildRef &ref, const Split &s, const BinMap &map) const { return map.bin(ref, s.axis) < s.bin; }

  // Object split: the references of bins left of the plane first, with the
  // sides' boxes and centroid boxes measured into `sides`. A long
  // range is partitioned by chunks into the other buffer (true then): the
  // binning counted each chunk's left references, so every reference is
  // read once and written once, straight to its side's place, and the sides
  // stay in that buffer. The first splits of a build move the most memory.
  bool partition(const Range &r, const Split &s, RefBounds sides[2]) {
    BinMap map(r.cbox, r.size());
    BuildRef *a = refsOf(r);
    // The choice depends on the size alone: both ways give the same sides,
    // but not the same order within them.
    if (r.size() >= parallelRefs) {
      // Each side in chunk order, each chunk's part of it in order.
      const size_t chunk = chunkOf(r.size()), chunks = chunksOf(r.size());
      std::vector<uint32_t> leftAt(chunks), rightAt(chunks);
      uint32_t l = r.begin, rr = r.begin + s.nl;
      for (size_t c = 0; c < chunks; c++) {
        leftAt[c] = l;
        rightAt[c] = rr;
        const uint32_t b = r.begin + uint32_t(c * chunk), e = std::min(r.end, b + uint32_t(chunk));
        l += s.chunkLefts[c];
        rr += (e - b) - s.chunkLefts[c];
      }
      std::vector<RefBounds> boxes(2 * chunks);
      BuildRef *t = buffers_[r.second ? 0 : 1];
      const bool stream = r.size() >= streamRefs && reinterpret_cast<uintptr_t>(t) % 16 == 0;
      tasks_.parallelFor(chunks, [&](size_t c) {
        const uint32_t b = r.begin + uint32_t(c * chunk), e = std::min(r.end, b + uint32_t(chunk));
        BuildRef *lt = t + leftAt[c], *rt = t + rightAt[c];
        RefBounds lb, rb;
        auto sides = [&](auto store) {
          for (uint32_t k = b; k < e; k++) {
            if (goesLeft(a[k], s, map)) {
              lb.add(a + k, 1);
              store(lt++, a[k]);
            } else {
              rb.add(a + k, 1);
              store(rt++, a[k]);
            }
          }
        };
        if (stream) {
          sides([](BuildRef *to, const BuildRef &from) { streamRef(to, from); });
          // Seen by the threads that read the sides once the loop is done.
          _mm_sfence();
        } else {
          sides([](BuildRef *to, const BuildRef &from) { *to = from; });
        }
        boxes[2 * c] = lb;
        boxes[2 * c + 1] = rb;
      });
      for (size_t c = 0; c < chunks; c++) {
        sides[0].merge(boxes[2 * c]);
        sides[1].merge(boxes[2 * c + 1]);
      }
      return true;
    }
    // In place; then each side measured in one pass over it, while it is
    // still in the cache.
    uint32_t i = r.begin, j = r.end;
    for (;;) {
      while (i < j && goesLeft(a[i], s, map)) i++;
      while (i < j && !goesLeft(a[j - 1], s, map)) j--;
      if (i >= j) break;
      std::swap(a[i], a[j - 1]);
      i++;
      j--;
    }
    sides[0].add(a + r.begin, i - r.begin);
    sides[1].add(a + i, r.end - i);
    return false;
  }

  // Spatial split: references wholly on one side stay whole, the others are
  // clipped into both.
  void partitionSpatial(const Range &r, Split &s) {
    const int axis = s.axis;
    float lo = r.box.min[axis], ext = r.box.max[axis] - lo;
    float scale = float(spatialBins) / ext;
    float pos = lo + float(s.bin) * (ext / float(spatialBins));
    BuildRefs left, right;
    BuildRef *a = refsOf(r);
    for (uint32_t k = r.begin; k < r.end; k++) {
      const BuildRef &ref = a[k];
      if (splitter_->canSplit(ref.item)) {
        int b0 = spatialBin(ref.box.min[axis], lo, scale), b1 = spatialBin(ref.box.max[axis], lo, scale);
        if (b1 < s.bin) {
          left.push_back(ref);
        } else if (b0 >= s.bin) {
          right.push_back(ref);
        } else {
          BuildRef l{StaticBox(), ref.item, 0}, rr{StaticBox(), ref.item, 0};
          splitter_->split(ref.item, ref.box, axis, pos, l.box, rr.box);
          if (!l.box.isEmpty()) left.push_back(l);
          if (!rr.box.isEmpty()) right.push_back(rr);
        }
      } else {
        int b = spatialBin((ref.box.min[axis] + ref.box.max[axis]) * 0.5f, lo, scale);
        (b < s.bin ? left : right).push_back(ref);
      }
    }
    std::copy(left.begin(), left.end(), a + r.begin);
    std::copy(right.begin(), right.end(), a + r.begin + left.size());
    s.nl = uint32_t(left.size());
    s.nr = uint32_t(right.size());
  }

  void measure(Range &r) const {
    RefBounds p;
    const BuildRef *first = refsOf(r) + r.begin;
    if (r.size() >= parallelRefs) {
      const size_t chunk = chunkOf(r.size()), chunks = chunksOf(r.size());
      std::vector<RefBounds> parts(chunks);
      tasks_.parallelFor(chunks, [&](size_t c) {
        size_t b = c * chunk, e = std::min<size_t>(r.size(), b + chunk);
        parts[c].add(first + b, e - b);
      });
      for (const RefBounds &q : parts) p.merge(q);
    } else {
      p.add(first, r.size());
    }
    setBoxes(r, p);
  }
  static void setBoxes(Range &r, const RefBounds &p) {
    r.box = boxOf(p.lo, p.hi);
    r.cbox = boxOf(p.clo, p.chi);
  }

  // Splits r by s into l and rr, sharing the room left over between them in
  // proportion to their sizes.
  void apply(const Range &r, Split &s, Range &l, Range &rr) {
    RefBounds sides[2];
    const bool object = s.kind == Split::object;
    const bool moved = object && partition(r, s, sides);
    if (s.kind == Split::spatial) partitionSpatial(r, s);
    if (s.kind == Split::median) {
      s.nl = r.size() / 2;
      s.nr = r.size() - s.nl;
    }
    uint32_t room = r.cap - (r.begin + s.nl + s.nr);
    uint32_t leftRoom = uint32_t(uint64_t(room) * s.nl / (uint64_t(s.nl) + s.nr));
    uint32_t rightAt = r.begin + s.nl + leftRoom;
    // A long object split left both sides in the other buffer.
    const bool second = moved ? !r.second : r.second;
    BuildRef *a = buffers_[second ? 1 : 0];
    if (leftRoom > 0) std::memmove(a + rightAt, a + r.begin + s.nl, size_t(s.nr) * sizeof(BuildRef));
    l = Range{r.begin, r.begin + s.nl, rightAt, StaticBox(), StaticBox(), r.depth + 1, second};
    rr = Range{rightAt, rightAt + s.nr, r.cap, StaticBox(), StaticBox(), r.depth + 1, second};
    // An object split measured its sides as it partitioned them; other
    // splits measure them here, with their centroid boxes, which costs less
    // than binning the centroids.
    if (object) {
      setBoxes(l, sides[0]);
      setBoxes(rr, sides[1]);
    } else {
      measure(l);
      measure(rr);
    }
  }

  // A child of the node being filled. The split of a child long enough for
  // a task of its own is found when the node splits it or else in that task,
  // so that the binning of a node's last children runs in their tasks, side
  // by side, rather than on the node's thread; such a child is too long to
  // be kept whole, so filling the node needs only mustStayWhole of it.
  struct Kid {
    Range range;
    Split split;
    bool decided = true;

    // A leaf of the node.
    bool leaf() const { return decided && (split.kind == Split::leaf || split.whole); }
  };

  Kid kid(const Range &r) const {
    if (r.size() < taskRefs_ || r.size() <= shape_.maxItems || mustStayWhole(r)) return Kid{r, decide(r), true};
    return Kid{r, Split(), false};
  }
  Split &splitOf(Kid &k) const {
    if (!k.decided) {
      k.split = decide(k.range);
      k.decided = true;
    }
    return k.split;
  }

  // The subtree of r (whose split is s) into piece p; returns its reference.
  uint64_t subtree(Piece &p, const Range &r, const Split &s) {
    if (s.kind == Split::leaf || s.whole) return leaf(r);
    // The node's lanes fill by splitting its largest child while any child
    // holds more than a block, whatever the cost model says of the child as a
    // leaf: a lane costs little next to a node of its own.
    Kid kids[wideArity];
    int count = 1;
    kids[0] = Kid{r, s, true};
    kids[0].split.whole = false;
    while (count < wideArity) {
      int pick = -1;
      float best = -1.0f;
      for (int i = 0; i < count; i++) {
        const Kid &k = kids[i];
        if ((k.decided && k.split.kind == Split::leaf) || k.range.size() <= shape_.block) continue;
        float a = halfArea(k.range.box);
        if (a > best) {
          best = a;
          pick = i;
        }
      }
      if (pick < 0) break;
      Range l, rr;
      apply(kids[pick].range, splitOf(kids[pick]), l, rr);
      kids[pick] = kid(l);
      kids[count++] = kid(rr);
    }
    uint32_t node = uint32_t(p.nodes.size());
    p.nodes.push_back(emptyNode());
    for (int i = 0; i < count; i++) {
      const Kid &k = kids[i];
      uint64_t ref;
      if (k.leaf()) {
        ref = leaf(k.range);
      } else if (k.range.size() >= taskRefs_) {
        Piece *q = newPiece();
        tasks_.spawn([this, q, c = Kid(k)]() mutable { q->root = subtree(*q, c.range, splitOf(c)); });
        ref = pieceBit | q->index;
        p.named.emplace_back(uint64_t(node) * wideArity + uint64_t(i), q->index);
      } else {
        ref = subtree(p, k.range, k.split);
      }
      WideNode &n = p.nodes[node];
      for (int a = 0; a < 3; a++) {
        n.box[a][i] = k.range.box.min[a];
        n.box[3 + a][i] = k.range.box.max[a];
      }
      n.child[i] = ref;
    }
    return node;
  }
};

// The pieces in one array: each piece's nodes after those of the pieces
// found before it (a piece's own in the order of its nodes and lanes),
// references made global.
void joinPieces(BuildTasks &tasks, std::deque<Piece> &pieces, const Piece &root, WideBvh &out) {
  std::vector<const Piece *> order{&root};
  for (Piece &p : pieces) std::sort(p.named.begin(), p.named.end());
  for (size_t k = 0; k < order.size(); k++)
    for (const auto &n : order[k]->named) order.push_back(&pieces[n.second]);
  std::vector<uint64_t> base(pieces.size(), 0);
  uint64_t total = 0;
  for (const Piece *p : order) {
    base[p->index] = total;
    total += p->nodes.size();
  }
  auto global = [&](const Piece &p, uint64_t ref) -> uint64_t {
    if (WideRef::isLeaf(ref)) return ref;
    if (ref & pieceBit) {
      const Piece &q = pieces[uint32_t(ref)];
      return WideRef::isLeaf(q.root) ? q.root : base[q.index] + q.root;
    }
    return base[p.index] + ref;
  };
  out.nodes.resize(total);
  out.root = global(root, root.root);
  tasks.run([&] {
    tasks.parallelFor(order.size(), [&](size_t k) {
      const Piece &p = *order[k];
      WideNode *dst = out.nodes.data() + base[p.index];
      for (size_t i = 0; i < p.nodes.size(); i++) {
        dst[i] = p.nodes[i];
        for (uint64_t &c : dst[i].child) c = global(p, c);
      }
    });
  });
}

// With spatial splits the leaves sit in their ranges with room between them:
// moves the references together, leaf after leaf.
void closeGaps(WideBvh &bvh, BuildRefs &refs) {
  std::vector<uint64_t *> leaves;
  if (WideRef::isLeaf(bvh.root)) leaves.push_back(&bvh.root);
  for (WideNode &n : bvh.nodes)
    for (uint64_t &c : n.child)
      if (WideRef::isLeaf(c) && WideRef::count(c) > 0) leaves.push_back(&c);
  std::sort(leaves.begin(), leaves.end(),
            [](const uint64_t *a, const uint64_t *b) { return WideRef::first(*a) < WideRef::first(*b); });
  BuildRefs packed;
  for (uint64_t *c : leaves) {
    uint32_t first = WideRef::first(*c), count = WideRef::count(*c);
    uint32_t at = uint32_t(packed.size());
    packed.insert(packed.end(), refs.begin() + first, refs.begin() + first + count);
    *c = WideRef::leaf(at, count);
  }
  refs.swap(packed);
}

} // namespace

void buildWideBvh(BuildTasks &tasks, BuildRefs &refs, const BvhBuildSettings &settings, const RefSplitter *splitter,
                  const LeafShape &shape, WideBvh &out, const RefBounds *measured) {
  out.clear();
  if (refs.empty()) return;
  uint32_t n = uint32_t(refs.size());
  Range all{0, n, n, StaticBox(), StaticBox(), 0};
  // Room for spatial splits: each range gets about as much again as it
  // holds, so a split that cuts every reference of a range in two still fits.
  if (splitter) {
    all.cap = 2 * n;
    refs.resize(all.cap);
  }
  WideBuilder builder(tasks, refs, n, settings, splitter, shape);
  Piece *root = builder.build(all, measured);
  joinPieces(tasks, builder.pieces(), *root, out);
  if (splitter) closeGaps(out, refs);
  out.bounds = all.box;
  // The walk starts at a node: a tree that is one leaf gets a node with one
  // lane above it.
  if (WideRef::isLeaf(out.root)) {
    WideNode top = emptyNode();
    for (int a = 0; a < 3; a++) {
      top.box[a][0] = all.box.min[a];
      top.box[3 + a][0] = all.box.max[a];
    }
    top.child[0] = out.root;
    out.nodes.assign(1, top);
    out.root = 0;
  }
}

} // namespace LUtils
