// PacketTracer: what traces a packet of rays for a render thread (the
// engine's ray server).
#pragma once

namespace LUtils {

struct RayPacket;

// Called by each render thread with its own packets and thread index, all
// threads at once; the scene is only read.
class PacketTracer {
public:
  // Finds every ray's nearest hit, fills each context's hit side
  // (finishHit) and marks the packet with the thread index.
  virtual void tracePacket(int threadIndex, RayPacket &packet) = 0;

protected:
  ~PacketTracer() = default;
};

} // namespace LUtils
