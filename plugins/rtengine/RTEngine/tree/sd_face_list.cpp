// The build list's arrays.
#include "plugins/rtengine/RTEngine/tree/sd_face_list.h"

#include <atomic>
#include <cstdlib>

namespace LUtils {
// Allocates and frees the seven arrays of a build list and books their bytes on one shared
// counter, so that a list which would pass the cap or gets no memory ends up empty, not half
// allocated.
inline namespace RTEngineTree {

namespace {
constexpr size_t kListAlign = 64;
std::atomic<int64_t> budget{-1};
std::atomic<int64_t> held{0};

int64_t bytesFor(int capacity) {
  // Capacity 0 counts as 0 bytes despite the spare entries, so freeing an empty list takes nothing
  // off the counter. With 8-byte pointers, capacity 100 counts 115 * 32 = 3680 bytes.
  return capacity ? int64_t(capacity + SDFaceList::kSpare) * int64_t(6 * sizeof(float) + sizeof(SDFace *)) : 0;
}

void *alignedArray(size_t entries, size_t bytesEach) {
  const size_t bytes = (entries * bytesEach + kListAlign - 1) / kListAlign * kListAlign;
  return std::aligned_alloc(kListAlign, bytes);
}
} // namespace

bool SDFaceList::reserve(int n) {
  if (n <= capacity) return true;
  freeMem();
  if (n < 0 || n > INT32_MAX - kSpare) return false;
  const size_t entries = size_t(n) + kSpare;
  const int64_t wanted = bytesFor(n);
  // Added before the check, so that two threads cannot both take the last free bytes; a refused
  // request takes its share back.
  if (held.fetch_add(wanted) + wanted > budget.load() && budget.load() >= 0) {
    held.fetch_sub(wanted);
    return false;
  }
  bool ok = true;
  for (int a = 0; a < 3; ++a) {
    minB[a] = static_cast<float *>(alignedArray(entries, sizeof(float)));
    maxB[a] = static_cast<float *>(alignedArray(entries, sizeof(float)));
    ok = ok && minB[a] && maxB[a];
  }
  faces = static_cast<SDFace **>(alignedArray(entries, sizeof(SDFace *)));
  // Set before the failure test, because freeMem takes the bytes of this capacity off the counter.
  capacity = n;
  if (!ok || !faces) {
    freeMem();
    return false;
  }
  return true;
}

void SDFaceList::freeMem() {
  for (int a = 0; a < 3; ++a) {
    std::free(minB[a]);
    std::free(maxB[a]);
    minB[a] = maxB[a] = nullptr;
  }
  std::free(faces);
  faces = nullptr;
  held.fetch_sub(bytesFor(capacity));
  count = capacity = 0;
}

void SDFaceList::setBudget(int64_t bytes) { budget.store(bytes); }
int64_t SDFaceList::heldBytes() { return held.load(); }

uint64_t SDFaceList::memoryUsage() const {
  return capacity ? uint64_t(capacity + kSpare) * (6 * sizeof(float) + sizeof(SDFace *)) : 0;
}

} // namespace RTEngineTree
} // namespace LUtils
