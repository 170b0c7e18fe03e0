// ReflectionPacketRayCallback: how the shading code of one batch reserves
// secondary rays in the packet cache, under the key it sets.
#pragma once

#include "plugins/rtengine/RTEngine/packets/packet_cache_task.h"
#include "plugins/rtengine/RTEngine/ray/rt_ray.h"

namespace LUtils {

// Lives for one shading batch on its render thread. A reservation is
// settled by a commit (the shading code says so) or by unreserve; one left
// open is handed back when the callback goes.
class ReflectionPacketRayCallback : public RTRayCallback {
public:
  explicit ReflectionPacketRayCallback(PacketRaysCacheTask<kPacketRays> *c) : cache(c) {}
  ~ReflectionPacketRayCallback() {
    if (!settled) unreserve();
  }
  ReflectionPacketRayCallback(const ReflectionPacketRayCallback &) = delete;
  ReflectionPacketRayCallback &operator=(const ReflectionPacketRayCallback &) = delete;

  // The cache's next ray under this callback's key (which becomes the
  // cache's current key); the reservation is open until settled.
  RTRay *reserve() override {
    settled = false;
    cache->currentKey = key;
    return cache->reserve(key);
  }
  // Hands the last reservation back.
  void unreserve() {
    cache->unreserve();
    settled = true;
  }

  PacketRaysCacheTask<kPacketRays> *cache;
  bool settled = true;
  RayKey key;
};

} // namespace LUtils
