// SDThreadContext: the build lists of one build thread of the triangle tree:
// a scratch list into which a node's first-child faces are compacted, and a
// stack of lists onto which second-child faces are appended; and the packet
// traversal stack of the render thread with the same index.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/rtengine/RTEngine/tree/sd_face_list.h"
#include "plugins/rtengine/RTEngine/tree/sd_ray_list.h"

namespace LUtils {
inline namespace RTEngineTree {

// Used by one thread at a time (thread i of a build uses context i). The
// buffers below `current` hold second-child lists still to be built; those
// above it are free. Buffers grow, never shrink, within a build.
struct SDThreadContext {
  SDThreadContext() { buffers.push_back(std::make_unique<SDFaceList>()); }

  SDFaceList &currentBuffer() { return *buffers[size_t(current)]; }
  // One buffer, current, as a build starts.
  void cutToOne() {
    buffers.resize(1);
    current = 0;
  }
  // Frees the memory of the scratch list, every buffer and the traversal
  // stack.
  void releaseBuffers() {
    scratch.freeMem();
    for (auto &b : buffers) b->freeMem();
    current = 0;
    std::vector<SDRayList>().swap(rayStack);
  }
  uint64_t memoryUsage() const {
    uint64_t bytes = scratch.memoryUsage();
    for (const auto &b : buffers) bytes += b->memoryUsage();
    return bytes + rayStack.capacity() * sizeof(SDRayList);
  }

  SDFaceList scratch;
  std::vector<std::unique_ptr<SDFaceList>> buffers;
  int current = 0;
  // Made after every successful build: three entries per level along the
  // path being visited, with room to spare (4 x depth + 5).
  std::vector<SDRayList> rayStack;
};

} // namespace RTEngineTree
} // namespace LUtils
