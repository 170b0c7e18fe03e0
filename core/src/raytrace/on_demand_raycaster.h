// OnDemandRaycaster: expands dynamic primitives when rays reach them, keeps
// their children in child trees, and collapses the least recently used ones
// when the memory ledger passes its limit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/src/raytrace/primitive_set.h"
#include "lumo/geometry/dynamic_raycaster.h"

namespace LUtils {

// The raycaster's record of one dynamic primitive. `inside` counts the rays
// currently in the primitive or its children; a primitive is only collapsed
// while it is 0. The lock serialises expand and collapse of this primitive.
struct DynamicNode {
  enum State { collapsed = 0, busy = 1, expanded = 2 };

  GenericPrimitive *prim = nullptr;
  bool moving = false;
  int depth = 0;
  std::mutex lock;
  std::atomic<int> state{collapsed};
  std::atomic<int> inside{0};
  std::atomic<uint64_t> lastUse{0};
  uint32_t expandBytes = 0; // the figure its expand reported, credited back at collapse
  std::unique_ptr<PrimitiveSet<StaticBox>> staticChildren;
  std::unique_ptr<PrimitiveSet<MovingBox>> movingChildren;
  std::vector<std::unique_ptr<DynamicNode>> childNodes;
};

class OnDemandRaycaster : public DynamicRaycaster {
public:
  // `ids` is the ray server's id counter, shared so ids never repeat.
  explicit OnDemandRaycaster(std::atomic<int> &ids);
  ~OnDemandRaycaster();

  // Bytes of on-demand geometry above which collapses start.
  void setMemoryLimit(uint64_t bytes) { limit_ = bytes; }
  uint64_t memoryLimit() const { return limit_; }
  // The ledger: bytes reported by the expansions now in place.
  uint64_t bytesInUse() const { return ledger_.load(); }
  uint64_t expansions() const { return expansions_.load(); }
  uint64_t collapses() const { return collapses_.load(); }
  void setChildBuildSettings(const BvhBuildSettings &s) { childSettings_ = s; }

  // A top-level dynamic primitive, registered by the ray server.
  DynamicNode *addTopLevel(GenericPrimitive *prim, bool moving);
  // A ray reached the box of the node's primitive: expand it when needed and
  // intersect its children. Returns true when the ray got a nearer hit (or,
  // for an any-hit query, any hit).
  bool visit(DynamicNode *node, RayHit &ray, const TraversalRay &tr);
  // Lets the nodes holding the calling thread's last hit be collapsed again.
  // A ray's nearest hit keeps its node and the node's ancestors from being
  // collapsed (by any thread) until the thread traces its next ray or its
  // hit record is filled: until then the hit primitive must stay alive.
  void releaseHit();
  // Collapses everything; no ray may be in flight.
  void collapseAll(int threadIndex);
  // collapseAll, then forgets every record.
  void clear(int threadIndex);

  void notifyCollapse(int threadIndex, GenericPrimitive *prim) override;
  int addPrimitive(int threadIndex, GenericPrimitive *prim, GeometryGenerator *owner, int id) override;
  int removePrimitive(int threadIndex, GenericPrimitive *prim) override;
  int takeIndex() override;
  int takeIndices(int n) override;

private:
  struct ExpandContext;

  void expandNode(DynamicNode *node, RayHit &ray);
  void enforceLimit(int threadIndex);
  bool tryCollapse(DynamicNode *node, int threadIndex);
  void collapseLocked(DynamicNode *node, int threadIndex);

  std::atomic<int> &ids_;
  std::atomic<uint64_t> ledger_{0};
  std::atomic<uint64_t> limit_{~uint64_t(0)};
  std::atomic<uint64_t> expansions_{0}, collapses_{0};
  // Orders the visits to dynamic primitives for the least-recently-used
  // collapse; written only by rays that reach one.
  std::atomic<uint64_t> clock_{0};
  BvhBuildSettings childSettings_;
  std::mutex registryLock_; // top_ and expanded_
  std::vector<std::unique_ptr<DynamicNode>> top_;
  std::unordered_set<DynamicNode *> expanded_;
  std::mutex collapseLock_; // one collapse pass at a time; guards garbage_
  std::vector<std::unique_ptr<DynamicNode>> garbage_;

  // Per tracing thread: the nodes its ray is inside now, and the nodes
  // pinned for its nearest hit (each counted once more in `inside`).
  struct HitSlot {
    std::vector<DynamicNode *> path;
    std::vector<DynamicNode *> pinned;
    GenericPrimitive *pinnedHit = nullptr;
  };
  HitSlot &slotOfThisThread();
  void pinHit(HitSlot &slot, GenericPrimitive *hit);
  static void unpin(HitSlot &slot);
  void releaseAllHits();
  const uint64_t generation_;
  std::unordered_map<std::thread::id, std::unique_ptr<HitSlot>> slots_; // under registryLock_
};

} // namespace LUtils
