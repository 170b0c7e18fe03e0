// PacketRaysCacheTask<N>: a render thread's cache of secondary rays, one
// packet per ray class, filled by the shading code and moved to the packet
// queue when full or when the queue runs dry.
#pragma once

#include "plugins/rtengine/RTEngine/packets/packet_allocator.h"
#include "plugins/rtengine/RTEngine/packets/packet_queue_task.h"
#include "plugins/rtengine/RTEngine/tasks/task.h"

namespace LUtils {

class RTRay;

// What a secondary ray is: its ray flags and its path depth.
struct RayKey {
  int flags = -1;
  int depth = -1;
};

// The class of a key: 1 for camera depth, 2 for light samples and their
// continuations (0x08 or 0x20), 0 for the rest (reflection, transmission,
// diffuse bounces).
inline int rayClassOf(const RayKey &key) {
  if (key.depth == 0) return 1;
  if (key.flags & (0x08 | 0x20)) return 2;
  return 0;
}

// A task without batches (not registered with the runner): idle when no
// class packet holds a ray. One thread.
template <int N> class PacketRaysCacheTask : public Task {
  static_assert(N == kPacketRays, "caches carry the engine's packets");

public:
  static constexpr int kClasses = 3;

  // Takes one fresh packet per class from the pool.
  PacketRaysCacheTask(PacketRaysQueueTask<N> *queue, PacketAllocator *allocator);

  void runTopBatch(bool) override {}
  void pushBatch() override {}
  bool isIdle() override { return !holdsRays(); }
  void popBatch() override {}

  // The next ray of the key's class. The 64th sets the pending-full class;
  // one more without a commit throws a logic error "Cache overflow!".
  RTRay *reserve(const RayKey &key);
  // Copies the last reserved ray of the key's class into its packet's
  // arrays; then a full packet goes to the queue and a fresh one takes its
  // place.
  void commit(const RayKey &key);
  // Hands back the last reservation of the current key's class.
  void unreserve();
  // Every class packet that holds a ray goes to the queue (in class order);
  // each class gets a fresh packet.
  void flush();
  bool holdsRays() const;

  PacketAllocator *allocator;
  PacketHandle packets[kClasses];
  // The class whose packet is full and waits for its commit; -1 for none.
  int pendingFull = -1;
  PacketRaysQueueTask<N> *queue;
  // The key of the reservation being made.
  RayKey currentKey;
};

extern template class PacketRaysCacheTask<kPacketRays>;

} // namespace LUtils
