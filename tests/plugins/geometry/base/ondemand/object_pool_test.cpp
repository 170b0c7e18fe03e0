// ObjectPool: block hand-out and release, the capacity of a block from this
// platform's header sizes, last-in first-out slots, full blocks coming back
// first, freeAll without destructors, many threads at once; child lists.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "plugins/geometry/base/ondemand/child_list.h"
#include "plugins/geometry/base/ondemand/object_pool.h"
#include "plugins/geometry/base/ondemand/static_triangle.h"

using LUtils::ObjectPool;

namespace {

// Integer division does the rounding, so `to` must be nonzero but need not be a power of two: 28
// rounded to 8 is 35 / 8 * 8 = 32.
size_t poolRoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// The slots a block of a pool of objectSize holds, from the layout rules.
uint32_t expectedPoolCapacity(size_t objectSize, size_t alignment) {
  // A slot's header is never smaller than a pointer. With 8-byte pointers, a 20-byte object at
  // alignment 8 takes 20 + 8 = 28, rounded to 32 bytes; at alignment 16 it takes 36, rounded to
  // 48.
  const size_t header = alignment > sizeof(void *) ? alignment : sizeof(void *);
  const size_t element = poolRoundUp(objectSize + header, header);
  // The block's own header is rounded too, so that slots start aligned. The division drops a
  // partial slot at the end.
  return uint32_t((ObjectPool::poolBlockBytes - poolRoundUp(sizeof(ObjectPool::Block), header)) / element);
}

} // namespace

TEST(ObjectPool, FirstAllocationOpensABlockAndTheLastFreeReleasesIt) {
  ObjectPool pool(20);
  EXPECT_EQ(pool.countBlocks(), 0);
  void *a = pool.allocate();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pool.countBlocks(), 1);
  ObjectPool::free(a);
  EXPECT_EQ(pool.countBlocks(), 0);
  void *b = pool.allocate();
  EXPECT_EQ(pool.countBlocks(), 1);
  ObjectPool::free(b);
  EXPECT_EQ(pool.countBlocks(), 0);
  // Freeing null must do nothing; the threaded test below relies on this for empty window and
  // exchange entries.
  ObjectPool::free(nullptr);
}

TEST(ObjectPool, CapacityFollowsTheHeaderSizesAndTheNextBlockHeadsTheList) {
  struct Case {
    size_t objectSize, alignment;
  };
  for (const Case c : {Case{20, 8}, Case{1, 8}, Case{24, 8}, Case{88, 8}, Case{20, 16}, Case{100, 16}}) {
    ObjectPool pool(c.objectSize, true, c.alignment);
    const uint32_t capacity = expectedPoolCapacity(c.objectSize, c.alignment);
    ASSERT_EQ(pool.getBlockCapacity(), capacity) << c.objectSize;
    EXPECT_EQ(pool.getElementSize() % c.alignment, 0u);
    std::vector<void *> objects;
    for (uint32_t i = 0; i < capacity; i++) objects.push_back(pool.allocate());
    EXPECT_EQ(pool.countBlocks(), 1) << c.objectSize;
    // Taken while the pool has a single block, so every object so far must map back to it.
    ObjectPool::Block *first = pool.firstBlockForCheck();
    for (void *p : objects) {
      EXPECT_EQ(ObjectPool::blockOf(p), first);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
      // Every slot lies wholly inside its 64 KB block.
      EXPECT_LE(static_cast<char *>(p) + c.objectSize, reinterpret_cast<char *>(first) + ObjectPool::poolBlockBytes);
    }
    // One allocation past capacity forces a second block, which must go in front of the full one.
    void *extra = pool.allocate();
    EXPECT_EQ(pool.countBlocks(), 2) << c.objectSize;
    EXPECT_EQ(ObjectPool::blockOf(extra), pool.firstBlockForCheck());
    EXPECT_NE(pool.firstBlockForCheck(), first);
    EXPECT_EQ(pool.firstBlockForCheck()->next, first);
    objects.push_back(extra);
    for (void *p : objects) ObjectPool::free(p);
    EXPECT_EQ(pool.countBlocks(), 0);
  }
}

TEST(ObjectPool, SlotFreedInAFullBlockIsTheNextOneHandedOut) {
  ObjectPool pool(40);
  std::vector<void *> objects;
  // One more than capacity, so the first block is full and the second holds a single object.
  for (uint32_t i = 0; i < pool.getBlockCapacity() + 1; i++) objects.push_back(pool.allocate());
  ASSERT_EQ(pool.countBlocks(), 2);
  // objects[7] lives in the full first block; the second block has room.
  void *freed = objects[7];
  ObjectPool::Block *fullBlock = ObjectPool::blockOf(freed);
  ObjectPool::free(freed);
  void *again = pool.allocate();
  EXPECT_EQ(again, freed);
  EXPECT_EQ(ObjectPool::blockOf(again), fullBlock);
  EXPECT_EQ(fullBlock->usedCount, fullBlock->capacity);
  // `again` equals objects[7], so the vector still names each live slot exactly once.
  for (void *p : objects) ObjectPool::free(p);
  EXPECT_EQ(pool.countBlocks(), 0);
}

TEST(ObjectPool, FreedSlotsComeBackLastInFirstOut) {
  ObjectPool pool(16);
  void *a = pool.allocate();
  void *b = pool.allocate();
  void *c = pool.allocate();
  // b stays live, so the block is not released and its free list survives. Freeing a and then c
  // leaves c on top.
  ObjectPool::free(a);
  ObjectPool::free(c);
  EXPECT_EQ(pool.allocate(), c);
  EXPECT_EQ(pool.allocate(), a);
  // Fresh slots follow once the free list is empty.
  void *d = pool.allocate();
  EXPECT_NE(d, a);
  EXPECT_NE(d, b);
  EXPECT_NE(d, c);
  for (void *p : {a, b, c, d}) ObjectPool::free(p);
  EXPECT_EQ(pool.countBlocks(), 0);
}

namespace {

int pooledCountedDestructions = 0;
// Must match the size of PooledCounted, because its operator new ignores the requested size.
ObjectPool countedPool(sizeof(void *) * 4);

struct PooledCounted {
  ~PooledCounted() { pooledCountedDestructions++; }
  static void *operator new(size_t) { return countedPool.allocate(); }
  static void operator delete(void *p) { ObjectPool::free(p); }
  void *payload[4];
};

} // namespace

TEST(ObjectPool, FreeAllReleasesBlocksWithoutRunningDestructors) {
  pooledCountedDestructions = 0;
  // The pointers are dropped on purpose, as freeAll reclaims the slots. 3000 payloads of 32 bytes
  // (8-byte pointers) need 96000 bytes, more than one 64 KB block.
  for (int i = 0; i < 3000; i++) new PooledCounted;
  EXPECT_GE(countedPool.countBlocks(), 2);
  countedPool.freeAll();
  EXPECT_EQ(countedPool.countBlocks(), 0);
  EXPECT_EQ(pooledCountedDestructions, 0);
  // The pool is usable again afterwards.
  delete new PooledCounted;
  EXPECT_EQ(pooledCountedDestructions, 1);
  EXPECT_EQ(countedPool.countBlocks(), 0);
}

TEST(ObjectPool, ManyThreadsAllocatingAndFreeingEndWithNoBlocks) {
  ObjectPool pool(24);
  const int threads = 8, pairs = 100000, window = 32;
  std::vector<std::thread> workers;
  // Each thread keeps a window of live objects, and every eighth object goes
  // through a shared exchange, so that one thread frees what another took.
  std::atomic<void *> exchange[16] = {};
  for (int t = 0; t < threads; t++)
    workers.emplace_back([&, t] {
      void *live[window] = {};
      for (int i = 0; i < pairs; i++) {
        // A reference, so the allocation and the exchange below both update the window itself.
        void *&slot = live[i % window];
        if (slot) ObjectPool::free(slot);
        slot = pool.allocate();
        *static_cast<int *>(slot) = i;
        // The atomic swap gives each pointer exactly one holder. The slot may receive null or
        // another thread's object, which this thread frees when the window comes round 32 steps
        // later.
        if (i % 8 == 0) slot = exchange[(i / 8 + t) % 16].exchange(slot);
      }
      for (void *p : live) ObjectPool::free(p);
    });
  for (auto &w : workers) w.join();
  // Runs after the joins, when no worker can still swap; objects left in the exchange have no
  // other holder.
  for (auto &e : exchange) ObjectPool::free(e.load());
  EXPECT_EQ(pool.countBlocks(), 0);
}

TEST(ChildList, AddChildPushesAtTheFrontAndKeepsTheFirstAsTail) {
  using LUtils::StaticTriangle;
  LUtils::ChildList<StaticTriangle> list;
  // The test compares this address and needs no real generator behind it.
  auto *owner = reinterpret_cast<LUtils::GeometryGenerator *>(&list);
  StaticTriangle *a = LUtils::addChild(list, owner, 11);
  StaticTriangle *b = LUtils::addChild(list, owner, 12);
  StaticTriangle *c = LUtils::addChild(list, nullptr, 13);
  EXPECT_EQ(list.head, c);
  EXPECT_EQ(list.tail, a);
  EXPECT_EQ(c->next, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(a->owner, owner);
  EXPECT_EQ(b->id, 12);
  EXPECT_EQ(c->owner, nullptr);
  EXPECT_EQ(ObjectPool::blockOf(a)->pool, &StaticTriangle::pool());
  // The return value is the number of children freed; head and tail must both be cleared.
  EXPECT_EQ(LUtils::freeChildren(list), 3);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.tail, nullptr);
  // This pool is shared by all StaticTriangles, so zero also requires that no other test left one
  // alive.
  EXPECT_EQ(StaticTriangle::pool().countBlocks(), 0);
}
