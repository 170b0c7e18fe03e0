// The secondary-ray cache.
#include "plugins/rtengine/RTEngine/packets/packet_cache_task.h"

#include <stdexcept>

namespace LUtils {

// Gathers rays into one open packet per class and queues each packet once it is full or flushed. A
// caller reserves a ray, fills it in, then commits it, or takes it back with unreserve, which goes
// by currentKey.
template <int N>
PacketRaysCacheTask<N>::PacketRaysCacheTask(PacketRaysQueueTask<N> *q, PacketAllocator *a) : allocator(a), queue(q) {
  for (PacketHandle &p : packets) p = allocator->get();
}

template <int N> RTRay *PacketRaysCacheTask<N>::reserve(const RayKey &key) {
  const int c = rayClassOf(key);
  RayPacket &p = *packets[c];
  if (p.count > uint32_t(N - 1)) throw std::logic_error("Cache overflow!");
  RTRay *ray = &p.rays[p.count];
  // Queueing waits for commit, since the caller has yet to write this last ray.
  if (++p.count == uint32_t(N)) pendingFull = c;
  return ray;
}

template <int N> void PacketRaysCacheTask<N>::commit(const RayKey &key) {
  RayPacket &p = *packets[rayClassOf(key)];
  if (p.count > 0) p.copyRay(int(p.count) - 1);
  if (pendingFull == -1) return;
  // This second handle keeps the full packet out of the pool while its slot is refilled.
  PacketHandle full = packets[pendingFull];
  packets[pendingFull] = allocator->get();
  full->ownOrigins = 1;
  queue->pushBack(full);
  pendingFull = -1;
}

template <int N> void PacketRaysCacheTask<N>::unreserve() {
  RayPacket &p = *packets[rayClassOf(currentKey)];
  if (p.count == 0) return;
  // Taking back the 64th ray leaves 63, so the packet is no longer due for the queue.
  if (p.count == uint32_t(N)) pendingFull = -1;
  --p.count;
}

template <int N> void PacketRaysCacheTask<N>::flush() {
  for (PacketHandle &slot : packets) {
    PacketHandle old = slot;
    slot = allocator->get();
    if (old->count >= 1) {
      old->ownOrigins = 1;
      queue->pushBack(old);
    }
  }
  pendingFull = -1;
}

template <int N> bool PacketRaysCacheTask<N>::holdsRays() const {
  for (const PacketHandle &p : packets)
    if (p && p->count > 0) return true;
  return false;
}

template class PacketRaysCacheTask<kPacketRays>;

} // namespace LUtils
