// The core's ray server: registration into the stores, the build of their
// trees, and the trace that visits each store in turn.
#include "core/src/raytrace/core_ray_server.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <mutex>
#include <vector>

namespace LUtils {

namespace {

// Slot numbers of the tracing threads: a thread takes the lowest free one on
// its first ray and gives it back when it ends, so a slot has one writer at a
// time however many threads come and go. The lock orders the last count of a
// thread that ends before the first of the thread that takes its number.
class SlotNumbers {
public:
  int take() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return next_++;
    const int n = free_.back();
    free_.pop_back();
    return n;
  }
  void give(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(n);
  }

private:
  std::mutex mutex_;
  std::vector<int> free_;
  int next_ = 0;
};

// Never destroyed: threads may end after the library's statics are gone.
SlotNumbers &slotNumbers() {
  static SlotNumbers *numbers = new SlotNumbers;
  return *numbers;
}

// Gives the thread's number back when the thread ends.
struct SlotHolder {
  int number = -1;
  ~SlotHolder() {
    if (number >= 0) slotNumbers().give(number);
  }
};

// The number itself is a plain thread-local, read on every ray without the
// guard a thread-local with a destructor costs, and initial-exec: an offset
// from the thread pointer rather than a call to find the library's block.
// It puts the library's thread-locals (some 80 bytes) in the static block a
// process keeps, whose reserve a library loaded later (the Python module's
// and the Ruby extension's dlopen) still fits into.
__attribute__((tls_model("initial-exec"))) thread_local int threadSlot = -1;
thread_local SlotHolder slotHolder;

int takeThreadSlot() {
  slotHolder.number = slotNumbers().take();
  threadSlot = slotHolder.number;
  return threadSlot;
}

} // namespace

CoreRayServer::CoreRayServer() : raycaster_(ids_) {}

CoreRayServer::~CoreRayServer() { freeTree(); }

int CoreRayServer::addTriangle(GeometryGenerator *owner, int index, const float corners[9]) {
  if (!corners) return 0;
  staticTris_.add(owner, index, corners);
  return 1;
}

int CoreRayServer::addTriangles(GeometryGenerator *owner, int firstIndex, int count, const float *corners) {
  if (!corners || count < 0) return 0;
  staticTris_.addMany(owner, firstIndex, count, corners);
  return count;
}

int CoreRayServer::addTrianglesFrom(GeometryGenerator *owner, int firstIndex, int count,
                                    const TriangleCornerSource &source, ThreadManager *threadManager, int threadCount) {
  if (count < 0) return 0;
  staticTris_.addFrom(owner, firstIndex, count, source, threadManager, threadCount);
  return count;
}

int CoreRayServer::addMovingTriangle(GeometryGenerator *owner, int index, const float start[9], const float end[9],
                                     float t0, float t1) {
  if (!start || !end) return 0;
  movingTris_.add(owner, index, start, end, t0, t1);
  return 1;
}

int CoreRayServer::addPrimitive(StaticPrimitive *prim, GeometryGenerator *owner, int index) {
  if (!prim) return 0;
  if (owner) prim->owner = owner;
  prim->id = index;
  DynamicNode *node = prim->isDynamic() == 1 ? raycaster_.addTopLevel(prim, false) : nullptr;
  staticPrims_.add(prim, node);
  return 1;
}

int CoreRayServer::addMovingPrimitive(MovingPrimitive *prim, GeometryGenerator *owner, int index) {
  if (!prim) return 0;
  if (owner) prim->owner = owner;
  prim->id = index;
  DynamicNode *node = prim->isDynamic() == 1 ? raycaster_.addTopLevel(prim, true) : nullptr;
  movingPrims_.add(prim, node);
  return 1;
}

int CoreRayServer::addInfinitePrimitive(InfinitePrimitive *prim, GeometryGenerator *owner, int index) {
  if (!prim) return 0;
  prim->owner = owner;
  prim->id = index;
  infinite_.push_back(prim);
  // An unbounded primitive needs no build (a light's dome comes after it),
  // so the triangles alone no longer answer every ray.
  staticTrianglesOnly_ = false;
  return 1;
}

int CoreRayServer::build(int threadCount, int, ProgressCallback *progress, ThreadManager *threadManager) {
  // Every store's phases in one run of the thread manager, when there is
  // anything to build at all.
  BuildTasks tasks(threadCount, threadManager, progress);
  auto buildStores = [&] {
    staticTris_.build(settings_, tasks);
    movingTris_.build(settings_, tasks);
    staticPrims_.build(settings_, tasks);
    movingPrims_.build(settings_, tasks);
  };
  if (staticTris_.size() + movingTris_.size() + staticPrims_.size() + movingPrims_.size() == 0) buildStores();
  else tasks.run(buildStores);
  raycaster_.setChildBuildSettings(settings_);
  filled_ = (staticTris_.bounds().isEmpty() ? 0 : staticTriangleStore) |
            (movingTris_.bounds().isEmpty() ? 0 : movingTriangleStore) |
            (staticPrims_.bounds().isEmpty() ? 0 : staticPrimitiveStore) |
            (movingPrims_.bounds().isEmpty() ? 0 : movingPrimitiveStore);
  staticTrianglesOnly_ = filled_ == staticTriangleStore && infinite_.empty();
  built_ = true;
  return 1;
}

float *CoreRayServer::getBounds(float *box) {
  StaticBox b;
  b.makeEmpty();
  b.extend(staticTris_.bounds());
  b.extend(movingTris_.bounds());
  b.extend(staticPrims_.bounds());
  b.extend(movingPrims_.bounds());
  if (b.isEmpty()) b.makeEmpty();
  for (int k = 0; k < 3; k++) {
    box[k] = b.min[k];
    box[3 + k] = b.max[k];
  }
  return box;
}

void CoreRayServer::freeTree() {
  raycaster_.clear(0);
  staticTris_.clear();
  movingTris_.clear();
  staticPrims_.clear();
  movingPrims_.clear();
  infinite_.clear();
  infinite_.shrink_to_fit();
  ids_.store(1);
  filled_ = 0;
  staticTrianglesOnly_ = false;
  built_ = false;
}

uint64_t CoreRayServer::memoryInUse() {
  return staticTris_.bytes() + movingTris_.bytes() + staticPrims_.bytes() + movingPrims_.bytes() +
         raycaster_.bytesInUse();
}

int CoreRayServer::nextTag() { return ids_.fetch_add(1); }

int CoreRayServer::reserveTags(int n) {
  if (n <= 0) return ids_.load();
  return ids_.fetch_add(n);
}

void CoreRayServer::setBuildSettings(const BvhBuildSettings &settings) { settings_ = settings; }

void CoreRayServer::setRaycasterParams(const LumoParams::Raycaster &params) {
  BvhBuildSettings s;
  s.maxLevels = params.maxLevels;
  s.minLeafSize = params.minLeafSize;
  s.faceLevelCoef = params.faceLevelCoef;
  setBuildSettings(s);
  setDynamicMemoryLimit(params.dynMemLimit);
}

uint64_t CoreRayServer::raysTraced() {
  uint64_t sum = 0;
  for (const RayCounter &c : counters_) sum += c.rays.load(std::memory_order_relaxed);
  return sum + sharedCounter_.rays.load(std::memory_order_relaxed);
}

uint64_t CoreRayServer::raysTracedAhead() {
  uint64_t sum = 0;
  for (const RayCounter &c : counters_) sum += c.ahead.load(std::memory_order_relaxed);
  return sum + sharedCounter_.ahead.load(std::memory_order_relaxed);
}

__attribute__((always_inline)) inline void CoreRayServer::countRays(uint64_t n, bool ahead) {
  // A slot has one writer, so a plain add (no locked instruction) is enough
  // there. The rest, out of line, so that the trace of a counted ray saves
  // no registers for it.
  const int slot = threadSlot;
  if (__builtin_expect(unsigned(slot) < unsigned(counterSlots), 1)) {
    RayCounter &c = counters_[slot];
    c.rays.store(c.rays.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    if (ahead) c.ahead.store(c.ahead.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  } else {
    countRaysSlowly(n, ahead);
  }
}

void CoreRayServer::countRaysSlowly(uint64_t n, bool ahead) {
  const int slot = threadSlot >= 0 ? threadSlot : takeThreadSlot();
  if (slot < counterSlots) {
    RayCounter &c = counters_[slot];
    c.rays.store(c.rays.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
    if (ahead) c.ahead.store(c.ahead.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  } else {
    sharedCounter_.rays.fetch_add(n, std::memory_order_relaxed);
    if (ahead) sharedCounter_.ahead.fetch_add(n, std::memory_order_relaxed);
  }
}

int CoreRayServer::trace(RayHit &ray, bool anyHit) {
  countRays(1);
  if (!built_) return 0;
  if (staticTrianglesOnly_ && path_ == SimdPath::avx2) return staticTris_.intersectAvx2(ray, anyHit) ? 1 : 0;
  return traceStores(ray, anyHit);
}

int CoreRayServer::traceStores(RayHit &ray, bool anyHit, bool staticDone, bool staticHit) {
  // The previous ray's hit has been used by now.
  if (filled_ & (staticPrimitiveStore | movingPrimitiveStore)) raycaster_.releaseHit();
  const TraversalRay tr(ray, path_, anyHit);
  LazyWatertightRay exact(ray);
  bool hit = staticHit;
  if ((filled_ & staticTriangleStore) && !staticDone) hit = staticTris_.intersect(ray, tr, exact);
  if ((filled_ & movingTriangleStore) && !(hit && anyHit)) hit |= movingTris_.intersect(ray, tr, exact);
  if ((filled_ & staticPrimitiveStore) && !(hit && anyHit)) hit |= staticPrims_.intersect(ray, tr, raycaster_);
  if ((filled_ & movingPrimitiveStore) && !(hit && anyHit)) hit |= movingPrims_.intersect(ray, tr, raycaster_);
  for (InfinitePrimitive *p : infinite_) {
    if (hit && anyHit) break;
    if (p->id != ray.skipID && p->intersect(ray)) hit = true;
  }
  return hit ? 1 : 0;
}

int CoreRayServer::traceRay(RayHit &ray) { return trace(ray, false); }

namespace {

// The bits of a value, so that equal means the same bits (a zero's sign and
// a NaN's payload included).
uint32_t bitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
uint64_t bitsOf(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The ray's origin, direction and range lie together at its start, with no
// padding, so that their bits compare as 40 bytes.
static_assert(offsetof(RayHit, origin) == 0 && offsetof(RayHit, direction) == sizeof(Vector) &&
                  offsetof(RayHit, minDist) == 2 * sizeof(Vector) &&
                  offsetof(RayHit, maxDist) == 2 * sizeof(Vector) + sizeof(double),
              "the ray's origin, direction and range are its first 40 bytes");

// Whether `ray` is fresh (its hit fields as RayHit::init leaves them) and
// asks what `ahead` asked: the same bits in every field the static
// triangles' walk reads, so that it would give the same answer. Every field
// is compared, without a branch until the end: a camera ray that takes the
// answer has all of them equal.
bool sameQuery(const RayHit &ray, const RayHit &ahead) {
  const double start = ray.maxDist > ray.minDist ? ray.maxDist : ray.minDist;
  const auto *p = reinterpret_cast<const unsigned char *>(&ray);
  const auto *q = reinterpret_cast<const unsigned char *>(&ahead);
  const __m128i geometry =
      _mm_or_si128(_mm_or_si128(_mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i *>(q))),
                                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 16)))),
                   _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 32)),
                                 _mm_loadl_epi64(reinterpret_cast<const __m128i *>(q + 32))));
  uint64_t differ = bitsOf(ray.hitDist) ^ bitsOf(start);
  differ |= reinterpret_cast<uintptr_t>(ray.hitPrim);
  differ |= bitsOf(ray.w0) | bitsOf(ray.w1) | bitsOf(ray.w2);
  differ |= uint32_t(ray.hitID + 1) | uint32_t(ray.faceIndex + 1) | ~ray.faceTag;
  differ |= bitsOf(ray.time) ^ bitsOf(ahead.time);
  differ |= uint32_t(ray.skipID ^ ahead.skipID) | uint32_t(ray.skipTargetID ^ ahead.skipTargetID);
  differ |= ray.skipTag ^ ahead.skipTag;
  return differ == 0 && _mm_movemask_epi8(_mm_cmpeq_epi8(geometry, _mm_setzero_si128())) == 0xFFFF;
}

} // namespace

void CoreRayServer::traceAhead(RayHit *rays, int count) const {
  if (!tracesAhead()) return;
  for (int at = 0; at < count; at += frustumLanes)
    staticTris_.intersectPacketAvx2(rays + at, std::min(frustumLanes, count - at), false);
}

int CoreRayServer::traceRay(RayHit &ray, const RayHit *ahead) {
  if (!ahead || !tracesAhead() || !sameQuery(ray, *ahead)) return trace(ray, false);
  countRays(1, true);
  // A fresh ray started where `ahead` did, so the walk would have left
  // every hit field as it left them.
  ray.hitDist = ahead->hitDist;
  ray.hitPrim = ahead->hitPrim;
  ray.w0 = ahead->w0;
  ray.w1 = ahead->w1;
  ray.w2 = ahead->w2;
  ray.hitID = ahead->hitID;
  ray.faceIndex = ahead->faceIndex;
  ray.faceTag = ahead->faceTag;
  const bool hit = ahead->hitPrim != nullptr;
  if (staticTrianglesOnly_) return hit ? 1 : 0;
  return traceStores(ray, false, true, hit);
}

int CoreRayServer::traceAnyHit(RayHit &ray) { return trace(ray, true); }

void CoreRayServer::traceBundle(RayBundle &rays) {
  if (built_ && staticTrianglesOnly_ && path_ == SimdPath::avx2) {
    // Packets of rays through the static triangles, counted as traceRay
    // counts them.
    countRays(uint64_t(std::max(0, rays.count)));
    RayHit packet[frustumLanes];
    for (int at = 0; at < rays.count; at += frustumLanes) {
      const int n = std::min(frustumLanes, rays.count - at);
      for (int i = 0; i < n; i++) rays.load(at + i, packet[i]);
      staticTris_.intersectPacketAvx2(packet, n, false);
      for (int i = 0; i < n; i++) rays.store(at + i, packet[i]);
    }
    return;
  }
  for (int i = 0; i < rays.count; i++) {
    RayHit r;
    rays.load(i, r);
    traceRay(r);
    rays.store(i, r);
  }
}

} // namespace LUtils
