// RTRayserver: the real-time engine's ray server, installed in the sequence
// data in place of the core's. It keeps the scene's registration count, tag
// counter and bounds; the engine's own tree is built from what it receives.
#pragma once

#include <atomic>
#include <cstdint>

#include "lumo/geometry/ray_server.h"
#include "plugins/rtengine/RTEngine/packets/packet_tracer.h"

namespace LUtils {

// Registration, build and freeTree on the compile thread; tags and packet
// traces from any.
class RTRayserver : public RayServerInterface, public PacketTracer {
public:
  int addTriangle(GeometryGenerator *owner, int index, const float corners[9]) override;
  int addMovingTriangle(GeometryGenerator *owner, int index, const float start[9], const float end[9], float t0,
                        float t1) override;
  int addPrimitive(StaticPrimitive *prim, GeometryGenerator *owner, int index) override;
  int addMovingPrimitive(MovingPrimitive *prim, GeometryGenerator *owner, int index) override;
  int addInfinitePrimitive(InfinitePrimitive *prim, GeometryGenerator *owner, int index) override;
  int build(int threadCount, int reserved, ProgressCallback *progress, ThreadManager *threadManager) override;
  float *getBounds(float *box) override;
  void freeTree() override;
  uint64_t memoryInUse() override { return 0; }
  uint64_t raysTraced() override { return 0; }
  int nextTag() override;
  int reserveTags(int n) override;

  // Every ray of the packet misses: the server keeps no faces to hit.
  void tracePacket(int threadIndex, RayPacket &packet) override;

  int triangleCount() const { return triangles; }

private:
  void grow(const float *corners);

  std::atomic<int> tag{1};
  int triangles = 0;
  bool empty = true;
  float bounds[6] = {0, 0, 0, 0, 0, 0};
};

} // namespace LUtils
