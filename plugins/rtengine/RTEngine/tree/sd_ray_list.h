// SDRayList: one entry of a packet traversal's stack: a tree node and the
// rays of the packet still to be taken through it, each with the part of its
// range that lies in the node.
#pragma once

#include <cstdint>

#include "plugins/rtengine/RTEngine/tree/sd_tree_fwd.h"

namespace LUtils {

struct RayPacket;

inline namespace RTEngineTree {

// Lives in the traversal stack of one render thread's context; only that
// thread touches it. Distances are along the ray, in units of its direction.
struct SDRayList {
  static constexpr int kMaxRays = 64;

  // Null once the entry has been taken.
  const SDTreeNode *node = nullptr;
  RayPacket *packet = nullptr;
  uint8_t rays[kMaxRays] = {};
  int count = 0;
  double tmin[kMaxRays] = {};
  double tmax[kMaxRays] = {};
  // The next ray to take from the list.
  int read = 0;
  // While the entry's node is split: the lists its rays go to (list 0 and 1
  // for a ray going up the split axis, 1 and 2 for one going down).
  SDRayList *lists[3] = {nullptr, nullptr, nullptr};

  void start(const SDTreeNode *n, RayPacket *p) {
    node = n;
    packet = p;
    count = 0;
    read = 0;
  }
  void append(int ray, double t0, double t1) {
    rays[count] = uint8_t(ray);
    tmin[count] = t0;
    tmax[count] = t1;
    ++count;
  }
};

} // namespace RTEngineTree
} // namespace LUtils
