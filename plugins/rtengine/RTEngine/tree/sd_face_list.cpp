// The build list's arrays.
#include "plugins/rtengine/RTEngine/tree/sd_face_list.h"

#include <cstdlib>

namespace LUtils {
inline namespace RTEngineTree {

namespace {
constexpr size_t kListAlign = 64;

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
  bool ok = true;
  for (int a = 0; a < 3; ++a) {
    minB[a] = static_cast<float *>(alignedArray(entries, sizeof(float)));
    maxB[a] = static_cast<float *>(alignedArray(entries, sizeof(float)));
    ok = ok && minB[a] && maxB[a];
  }
  faces = static_cast<SDFace **>(alignedArray(entries, sizeof(SDFace *)));
  if (!ok || !faces) {
    freeMem();
    return false;
  }
  capacity = n;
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
  count = capacity = 0;
}

uint64_t SDFaceList::memoryUsage() const {
  return capacity ? uint64_t(capacity + kSpare) * (6 * sizeof(float) + sizeof(SDFace *)) : 0;
}

} // namespace RTEngineTree
} // namespace LUtils
