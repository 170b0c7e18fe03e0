// PacketRaysQueueTask<N>: the first-in first-out queue of packets waiting to
// be traced on one render thread.
#pragma once

#include <deque>
#include <stdexcept>

#include "plugins/rtengine/RTEngine/packets/packet_allocator.h"
#include "plugins/rtengine/RTEngine/tasks/task.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"

namespace LUtils {

// The queue is the state: as a task it does nothing and is always idle.
// Registers with its runner when made. One thread.
template <int N> class PacketRaysQueueTask : public SimpleTask<PacketHandle> {
  static_assert(N == kPacketRays, "queues carry the engine's packets");

public:
  explicit PacketRaysQueueTask(TaskRunner *r) : runner(r) {
    if (runner) runner->addTask(this);
  }
  // Emptied from the back, each handle released.
  ~PacketRaysQueueTask() override { clear(); }

  int processBatch(bool, PacketHandle *, int) override { return 0; }

  void pushBack(const PacketHandle &packet) { queue.push_back(packet); }
  // Throws a logic error "Queue is empty!" on an empty queue.
  PacketHandle popFront() {
    if (queue.empty()) throw std::logic_error("Queue is empty!");
    PacketHandle front = queue.front();
    queue.pop_front();
    return front;
  }
  size_t size() const { return queue.size(); }
  bool empty() const { return queue.empty(); }
  void clear() {
    while (!queue.empty()) queue.pop_back();
  }

  TaskRunner *runner;

private:
  std::deque<PacketHandle> queue;
};

} // namespace LUtils
