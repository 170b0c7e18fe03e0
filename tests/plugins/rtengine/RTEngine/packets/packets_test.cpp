// Ray packets, their pool and handles, the queue, the three-class cache with
// its callback, the data puller and the trace task, as a table of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/rtengine/RTEngine/image/rt_image_buffer.h"
#include "plugins/rtengine/RTEngine/packets/data_puller_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_allocator.h"
#include "plugins/rtengine/RTEngine/packets/packet_cache_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_queue_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_rays_trace_task.h"
#include "plugins/rtengine/RTEngine/packets/packet_tracer.h"
#include "plugins/rtengine/RTEngine/packets/reflection_packet_ray_callback.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"

using namespace LUtils;

namespace {

using Queue = PacketRaysQueueTask<kPacketRays>;
using Cache = PacketRaysCacheTask<kPacketRays>;

// A render thread's packet stages without a shading kernel.
struct PacketStages {
  TaskRunner runner;
  // The queue and the cache hold handles to this pool's packets. Members are destroyed in reverse
  // order, so the pool must be declared before them to outlive those handles.
  PacketAllocator pool;
  Queue queue{&runner};
  Cache cache{&queue, &pool};
};

// Runs the function and returns the message of the std::logic_error it throws, or an empty string
// if it throws nothing. Exceptions of other kinds pass through to the test framework.
std::string logicError(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::logic_error &e) {
    return e.what();
  }
  return "";
}

// Records the packets it is given.
class CountingTracer : public PacketTracer {
public:
  // Finds no hits; it only notes the thread index in the packet and the order of the calls. The
  // pointers kept here hold no reference, so something else must keep the packets out of the pool
  // while a test compares them.
  void tracePacket(int threadIndex, RayPacket &packet) override {
    packet.threadIndex = threadIndex;
    traced.push_back(&packet);
  }
  std::vector<RayPacket *> traced;
};

// Takes no items, so the packets the trace task hands over stay in the batch to be looked at. Both
// readers use the batch of the current level, so a batch must have been pushed before they are
// called.
class ShaderStandIn : public SimpleTask<PacketHandle> {
public:
  int processBatch(bool, PacketHandle *, int) override { return 0; }
  int waiting() const { return batchAt(currentLevel())->items.count(); }
  RayPacket *item(int i) const { return batchAt(currentLevel())->items[i].get(); }
};

struct PacketCase {
  const char *name;
  std::function<void()> check;
};

TEST(RayPackets, BehaviourByCase) {
  const std::vector<PacketCase> cases = {
      {"keys choose their ray class",
       [] {
         // At depth 0 the class is 1 whatever the flags, even with all 31 bits set. In the deeper
         // rows 0x20 or 0x08 gives class 2, and the others fall to class 0.
         const struct {
           int flags, depth, cls;
         } keys[] = {{0, 0, 1},    {0x20, 0, 1}, {0x7fffffff, 0, 1}, {0x20, 1, 2},
                     {0x08, 3, 2}, {0x10, 1, 0}, {0x02, 1, 0},       {0, 5, 0}};
         for (const auto &k : keys) EXPECT_EQ(rayClassOf({k.flags, k.depth}), k.cls) << k.flags << "," << k.depth;
       }},
      {"the 64th reserve marks the class full; its commit queues it and installs a fresh packet",
       [] {
         PacketStages s;
         const RayKey key{0x10, 1};
         // The address is kept to tell, after the last commit, that the packet in the queue is
         // this one and that the cache holds another.
         RayPacket *first = s.cache.packets[0].get();
         // 63 pairs of reserve and commit leave one free place, and a packet that is not full
         // stays in the cache.
         for (int i = 0; i < 63; ++i) {
           s.cache.reserve(key);
           s.cache.commit(key);
         }
         EXPECT_EQ(s.cache.pendingFull, -1);
         // The last place is taken but its ray is not committed yet, so the class is only noted as
         // pending and the packet must not reach the queue.
         s.cache.reserve(key);
         EXPECT_EQ(s.cache.pendingFull, 0);
         EXPECT_TRUE(s.queue.empty());
         s.cache.commit(key);
         EXPECT_EQ(s.cache.pendingFull, -1);
         ASSERT_EQ(s.queue.size(), 1u);
         EXPECT_NE(s.cache.packets[0].get(), first);
         EXPECT_EQ(s.cache.packets[0]->count, 0u);
         const PacketHandle full = s.queue.popFront();
         EXPECT_EQ(full.get(), first);
         EXPECT_EQ(full->count, 64u);
       }},
      {"a 65th reserve without a commit overflows",
       [] {
         PacketStages s;
         const RayKey key{0x20, 2};
         // Each reserve takes a place whether or not a commit follows. A full packet is exchanged
         // only by the commit, so after 64 of them there is no place left and the next one throws.
         for (int i = 0; i < 64; ++i) s.cache.reserve(key);
         EXPECT_EQ(logicError([&] { s.cache.reserve(key); }), "Cache overflow!");
       }},
      {"unreserve of a full class packet clears the pending-full class first",
       [] {
         PacketStages s;
         ReflectionPacketRayCallback callback(&s.cache);
         callback.key = {0x20, 1};
         // The key {0x20, 1} belongs to class 2, so the 64th reserve sets pendingFull to 2 and
         // leaves the callback unsettled.
         for (int i = 0; i < 64; ++i) callback.reserve();
         EXPECT_EQ(s.cache.pendingFull, 2);
         EXPECT_FALSE(callback.settled);
         // Giving back the last place takes the count from 64 to 63. The packet is no longer full,
         // so the pending mark has to go with it.
         callback.unreserve();
         EXPECT_TRUE(callback.settled);
         EXPECT_EQ(s.cache.pendingFull, -1);
         EXPECT_EQ(s.cache.packets[2]->count, 63u);
         EXPECT_EQ(s.cache.currentKey.flags, 0x20);
       }},
      {"a callback that goes with its reservation open hands it back",
       [] {
         PacketStages s;
         {
           // The inner scope ends the callback with neither commit nor unreserve. Its destructor
           // must take the count from 1 back to 0, or the packet would count a ray that was never
           // committed.
           ReflectionPacketRayCallback callback(&s.cache);
           callback.key = {0x02, 2};
           callback.reserve();
           EXPECT_EQ(s.cache.packets[0]->count, 1u);
         }
         EXPECT_EQ(s.cache.packets[0]->count, 0u);
       }},
      {"flush queues the classes that hold rays, in class order, and nothing else",
       [] {
         PacketStages s;
         // The cache holds a packet for each class from the start, but packets without rays are
         // not queued.
         s.cache.flush();
         EXPECT_TRUE(s.queue.empty());
         EXPECT_TRUE(s.cache.isIdle());
         // Class 2 is filled before class 0, so the order found in the queue shows that flush goes
         // by class number and not by age.
         s.cache.reserve({0x20, 1});
         s.cache.commit({0x20, 1});
         s.cache.reserve({0x10, 1});
         s.cache.commit({0x10, 1});
         EXPECT_FALSE(s.cache.isIdle());
         // Read before the flush, because the filled packets move from the cache to the queue
         // there.
         RayPacket *light = s.cache.packets[2].get(), *bounce = s.cache.packets[0].get();
         s.cache.flush();
         ASSERT_EQ(s.queue.size(), 2u);
         EXPECT_EQ(s.queue.popFront().get(), bounce);
         EXPECT_EQ(s.queue.popFront().get(), light);
         EXPECT_TRUE(s.cache.isIdle());
       }},
      {"the queue is first in, first out, and an empty one says so",
       [] {
         PacketStages s;
         // The two handles keep both packets in use, so the pool cannot give the same packet out
         // twice and the addresses stay distinct.
         PacketHandle a = s.pool.get(), b = s.pool.get();
         s.queue.pushBack(a);
         s.queue.pushBack(b);
         EXPECT_EQ(s.queue.popFront().get(), a.get());
         EXPECT_EQ(s.queue.popFront().get(), b.get());
         EXPECT_EQ(logicError([&] { s.queue.popFront(); }), "Queue is empty!");
       }},
      {"the last released handle gives the packet back; get hands it out again empty",
       [] {
         PacketAllocator pool;
         PacketHandle h = pool.get();
         RayPacket *p = h.get();
         p->count = 17;
         // The copy shares the packet and raises its use count to 2. Releasing the first handle
         // empties that handle alone, and the packet stays outstanding until the copy goes too.
         PacketHandle copy = h;
         EXPECT_EQ(p->useCount, 2);
         h.release();
         EXPECT_FALSE(h);
         EXPECT_EQ(pool.outstanding(), 1);
         copy.release();
         EXPECT_EQ(pool.outstanding(), 0);
         // The pool hands out the packet just given back. The ray count of 17 left in it must be
         // gone, since the cache and the tracer go by that count.
         PacketHandle again = pool.get();
         EXPECT_EQ(again.get(), p);
         EXPECT_EQ(again->count, 0u);
         EXPECT_EQ(again->useCount, 1);
       }},
      {"packets come in 64-byte aligned blocks of 32",
       [] {
         PacketAllocator pool;
         std::vector<PacketHandle> held;
         // One packet more than a block holds, so a second block is needed. The vector keeps every
         // handle, because a released packet would be used again instead.
         for (int i = 0; i < 33; ++i) held.push_back(pool.get());
         EXPECT_EQ(pool.blocks(), 2);
         EXPECT_EQ(pool.outstanding(), 33);
         for (const PacketHandle &h : held) EXPECT_EQ(reinterpret_cast<uintptr_t>(h.get()) % 64, 0u);
         EXPECT_EQ(held[0]->ownOrigins, 1);
         // A fresh packet's ray is its own root, shown here by the pointer to itself.
         EXPECT_EQ(held[0]->rays[5].root, &held[0]->rays[5]);
       }},
      {"a commit copies the ray; a zero direction component inverts to 1e18 by the sign of the zero",
       [] {
         PacketStages s;
         const RayKey key{0x10, 1};
         // The caller fills the ray in place through this pointer. Only the commit spreads it over
         // the packet's arrays, which are indexed by axis first and by the ray's place in the
         // packet second.
         RTRay *ray = s.cache.reserve(key);
         ray->rayOrigin = Vector(1.0f, 2.0f, 3.0f);
         ray->rawDirection = Vector(0.0f, -0.0f, -4.0f);
         ray->rayFlags = 0x10010;
         ray->nearT = 0.25;
         ray->farT = 9.0;
         ray->excludedTag = 12;
         ray->traced = 1;
         ray->throughput = Color(0.5f, 0.25f, 1.0f);
         ray->contribution = Color(2.0f, 3.0f, 4.0f);
         s.cache.commit(key);
         const RayPacket &p = *s.cache.packets[0];
         // An inverse of zero would be infinite, so it is held at 1e18 with the sign of the zero:
         // 0.0 gives 1e18 and -0.0 gives -1e18. The third component is plain: 1 / -4 = -0.25.
         EXPECT_EQ(p.inverseDirection[0][0], 1e18);
         EXPECT_EQ(p.inverseDirection[1][0], -1e18);
         EXPECT_EQ(p.inverseDirection[2][0], -0.25);
         EXPECT_EQ(p.directionSign[0][0], 0);
         // The negative zero counts as a negative direction too, so the sign agrees with the
         // inverse of -1e18 above.
         EXPECT_EQ(p.directionSign[1][0], 1);
         EXPECT_EQ(p.directionSign[2][0], 1);
         EXPECT_EQ(p.origin[1][0], 2.0f);
         EXPECT_EQ(p.direction[2][0], -4.0f);
         EXPECT_EQ(p.flags[0], 0x10010);
         EXPECT_EQ(p.nearDistance[0], 0.25);
         EXPECT_EQ(p.farDistance[0], 9.0);
         // The hit distance starts at the far distance, with the hit mark at 0, until a trace
         // finds something nearer.
         EXPECT_EQ(p.hitDistance[0], 9.0);
         EXPECT_EQ(p.hit[0], 0);
         EXPECT_EQ(p.excludedTag[0], 12);
         EXPECT_EQ(p.throughput[1][0], 0.25f);
         EXPECT_EQ(p.contribution[2][0], 4.0f);
         // The mark was set to 1 above; the commit clears it, as the ray has yet to be traced.
         EXPECT_EQ(ray->traced, 0);
         // The limit holds for tiny values as well as for zero: 1 / 1e-30 would be 1e30 and is cut
         // to 1e18.
         EXPECT_EQ(clampedInverse(1e-30f), 1e18);
         EXPECT_EQ(clampedInverse(-1e-30f), -1e18);
       }},
      {"the data puller flushes the cache when the queue runs dry",
       [] {
         PacketStages s;
         DataPullerTask puller(&s.runner, &s.queue, &s.cache, nullptr, 0);
         EXPECT_FALSE(puller.hasWork());
         EXPECT_TRUE(puller.isIdle());
         s.cache.reserve({0x02, 1});
         s.cache.commit({0x02, 1});
         // This call does more than answer. With the queue empty it flushes the cache, so a packet
         // with a single ray moves to the queue and the cache is idle afterwards.
         EXPECT_TRUE(puller.hasWork());
         EXPECT_EQ(s.queue.size(), 1u);
         EXPECT_TRUE(s.cache.isIdle());
       }},
      {"a restart drops the queued packets and each thread acknowledges",
       [] {
         PacketStages s;
         RTImageBuffer image;
         image.setThreadEvents(2);
         // The image waits on two threads, and this puller speaks for thread 1 alone.
         DataPullerTask puller(&s.runner, &s.queue, &s.cache, &image, 1);
         s.queue.pushBack(s.pool.get());
         s.queue.pushBack(s.pool.get());
         // Without a signalled reset the check leaves the queued packets where they are and
         // acknowledges nothing.
         puller.resetCheck();
         EXPECT_EQ(s.queue.size(), 2u);
         EXPECT_FALSE(image.acknowledged(1, 0));
         image.signalReset();
         puller.resetCheck();
         EXPECT_TRUE(s.queue.empty());
         // The two dropped packets went back to the pool, so 5 outstanding became 3.
         EXPECT_EQ(s.pool.outstanding(), 3); // the cache's three class packets
         EXPECT_TRUE(image.acknowledged(1, 0));
         // Thread 0 ran no check, so its acknowledgement must still be open; one thread cannot
         // answer for another.
         EXPECT_FALSE(image.acknowledged(0, 0));
         image.clearReset();
       }},
      {"the trace task traces every queued packet into the shading task's next batch",
       [] {
         PacketStages s;
         CountingTracer tracer;
         ShaderStandIn shader;
         DataPullerTask puller(&s.runner, &s.queue, &s.cache, nullptr, 3);
         PacketRaysTraceTask trace(&s.runner, &tracer, 3, &shader, &s.queue, &puller);
         PacketHandle a = s.pool.get();
         s.queue.pushBack(a);
         s.cache.reserve({0x20, 1});
         s.cache.commit({0x20, 1});
         // The address is taken now because the puller flushes this packet out of the cache during
         // the trace.
         RayPacket *cached = s.cache.packets[2].get();
         EXPECT_FALSE(trace.isIdle());
         // The shading task has no batch yet to receive packets, so nothing is traced and the
         // queue keeps its work.
         EXPECT_EQ(trace.processBatch(false, nullptr, 0), 0);
         EXPECT_TRUE(tracer.traced.empty());
         shader.pushBatch();
         EXPECT_EQ(trace.processBatch(true, nullptr, 0), 0);
         // The queued packet comes first. Once the queue is dry the puller flushes the cache, and
         // the part-filled packet is traced in the same call.
         ASSERT_EQ(tracer.traced.size(), 2u);
         EXPECT_EQ(tracer.traced[0], a.get());
         EXPECT_EQ(tracer.traced[1], cached);
         EXPECT_EQ(cached->threadIndex, 3);
         ASSERT_EQ(shader.waiting(), 2);
         EXPECT_EQ(shader.item(0), a.get());
         EXPECT_EQ(shader.item(1), cached);
         EXPECT_TRUE(trace.isIdle());
       }},
  };
  // Cases build their own stages and share nothing. A failed ASSERT leaves only its own lambda, so
  // the later cases still run, and the trace adds the case's name to the failure.
  for (const PacketCase &c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

} // namespace
