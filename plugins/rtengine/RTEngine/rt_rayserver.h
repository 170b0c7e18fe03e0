// RTRayserver: the real-time engine's ray server, installed in the sequence
// data in place of the core's. The scene's triangles go into the engine's own
// kd-tree, other primitives into a table tested after it; the render threads
// trace whole packets through both.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "lumo/geometry/ray_server.h"
#include "plugins/rtengine/RTEngine/packets/packet_tracer.h"
#include "plugins/rtengine/RTEngine/rt_primitive_table.h"
#include "plugins/rtengine/RTEngine/tree/sd_tree.h"

namespace LUtils {

// Registration, build and freeTree on the core's scene thread while nothing
// is traced; packet traces from every render thread at once (the tree and the
// table only read). Tags come from one counter that starts at 1.
class RTRayserver : public RayServerInterface, public PacketTracer {
public:
  RTRayserver();
  ~RTRayserver() override;

  // Answers 1, also for a degenerate or broken triangle, which is dropped.
  int addTriangle(GeometryGenerator *owner, int index, const float corners[9]) override;
  // Moving triangles are not traced by the engine.
  int addMovingTriangle(GeometryGenerator *owner, int index, const float start[9], const float end[9], float t0,
                        float t1) override;
  // Sets the primitive's owner and id and appends it to the table.
  int addPrimitive(StaticPrimitive *prim, GeometryGenerator *owner, int index) override;
  // Neither is traced by the engine.
  int addMovingPrimitive(MovingPrimitive *prim, GeometryGenerator *owner, int index) override;
  int addInfinitePrimitive(InfinitePrimitive *prim, GeometryGenerator *owner, int index) override;
  // 0 when faces were stored but the tree ended empty (out of memory or
  // aborted), 1 otherwise.
  int build(int threadCount, int reserved, ProgressCallback *progress, ThreadManager *threadManager) override;
  float *getBounds(float *box) override;
  void freeTree() override;
  uint64_t memoryInUse() override { return 0; }
  uint64_t raysTraced() override { return traced.load(std::memory_order_relaxed); }
  int nextTag() override;
  int reserveTags(int n) override;

  // The tree's nearest hits, then every extra primitive in registration
  // order within [near, min(far, hit so far)]; each context's hit data is
  // filled and finished.
  void tracePacket(int threadIndex, RayPacket &packet) override;

  SDTree &tree() { return data->tree; }
  const RTPrimitiveTable &primitives() const { return data->primitives; }

private:
  struct Data {
    SDTree tree;
    int nextTag = 1;
    RTPrimitiveTable primitives;
  };
  void traceExtraPrimitives(RayPacket &packet, int threadIndex);

  std::unique_ptr<Data> data;
  std::atomic<uint64_t> traced{0};
};

} // namespace LUtils
