// ObjectPool: block lists, slot hand-out and return.
#include "plugins/geometry/base/ondemand/object_pool.h"

#include <new>

namespace LUtils {

namespace {

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// The slot header holds a block address; a larger alignment pads it so that
// the object behind it is aligned too.
size_t slotHeaderFor(size_t alignment) { return alignment > sizeof(void *) ? alignment : sizeof(void *); }

// Blocks chained through `next` once they are out of the pool's lists; given
// back to the system after the lock is left.
void releaseBlocks(ObjectPool::Block *chain) {
  while (chain) {
    ObjectPool::Block *next = chain->next;
    ::operator delete(static_cast<void *>(chain));
    chain = next;
  }
}

// The header word of a slot, as block address (in use) or next free index (free).
ObjectPool::Block *&usedWord(char *slot) { return *reinterpret_cast<ObjectPool::Block **>(slot); }
int32_t &freeWord(char *slot) { return *reinterpret_cast<int32_t *>(slot); }
// The link of a waiting return, in the object's own first word; the header
// keeps the block address meanwhile.
void *&returnLink(void *object) { return *static_cast<void **>(object); }

} // namespace

ObjectPool::ObjectPool(size_t objectSize, bool threadSafe, size_t alignment)
    : headerBytes(slotHeaderFor(alignment)),
      elementSize(roundUp(objectSize + slotHeaderFor(alignment), slotHeaderFor(alignment))),
      slotsOffset(roundUp(sizeof(Block), slotHeaderFor(alignment))),
      capacity(uint32_t((poolBlockBytes - slotsOffset) / elementSize)), threadSafe(threadSafe),
      returnsWait(elementSize - headerBytes >= sizeof(void *)) {}

ObjectPool::~ObjectPool() { freeAll(); }

char *ObjectPool::slot(Block *b, uint32_t index) const {
  return reinterpret_cast<char *>(b) + slotsOffset + size_t(index) * elementSize;
}

ObjectPool::Block *ObjectPool::blockOf(void *object) { return usedWord(static_cast<char *>(object) - sizeof(void *)); }

void ObjectPool::lock() {
  if (!threadSafe) return;
  section.enter();
  applyReturns(releasedUnderLock);
}

void ObjectPool::unlock() {
  if (!threadSafe) {
    releaseBlocks(releasedUnderLock);
    releasedUnderLock = nullptr;
    return;
  }
  for (;;) {
    applyReturns(releasedUnderLock);
    Block *released = releasedUnderLock;
    releasedUnderLock = nullptr;
    section.leave();
    releaseBlocks(released);
    // A free that pushed its return while we held the lock and then failed
    // to take it relies on this look; its own fence pairs with this one, so
    // at least one side sees the other.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!returns.load(std::memory_order_relaxed)) return;
    if (!section.tryEnter()) return; // the holder applies them before it leaves
  }
}

void ObjectPool::returnSlot(Block *b, char *object, Block *&released) {
  if (b->usedCount == b->capacity) {
    b->prevAvailable = nullptr;
    b->nextAvailable = availableBlock;
    if (availableBlock) availableBlock->prevAvailable = b;
    availableBlock = b;
  }
  char *s = object - headerBytes;
  const uint32_t index = uint32_t(size_t(s - slot(b, 0)) / elementSize);
  freeWord(s) = b->freeHead;
  b->freeHead = int32_t(index);
  b->usedCount--;
  if (b->usedCount == 0) {
    if (b->prev) b->prev->next = b->next;
    else firstBlock = b->next;
    if (b->next) b->next->prev = b->prev;
    if (b->prevAvailable) b->prevAvailable->nextAvailable = b->nextAvailable;
    else availableBlock = b->nextAvailable;
    if (b->nextAvailable) b->nextAvailable->prevAvailable = b->prevAvailable;
    b->next = released;
    released = b;
  }
}

void ObjectPool::applyReturns(Block *&released) {
  if (!returns.load(std::memory_order_relaxed)) return;
  // The whole chain at once: no other thread ever unlinks single entries.
  void *object = returns.exchange(nullptr, std::memory_order_acquire);
  while (object) {
    void *next = returnLink(object);
    returnSlot(blockOf(object), static_cast<char *>(object), released);
    object = next;
  }
}

void *ObjectPool::takeWaitingReturn() {
  void *chain = returns.exchange(nullptr, std::memory_order_acquire);
  if (!chain) return nullptr;
  // The first slot is still counted as used in its block: handing it out
  // again undoes its free. The rest of the chain goes back as it was.
  void *rest = returnLink(chain);
  if (rest) {
    void *tail = rest;
    while (returnLink(tail)) tail = returnLink(tail);
    void *head = returns.load(std::memory_order_relaxed);
    do {
      returnLink(tail) = head;
    } while (!returns.compare_exchange_weak(head, rest, std::memory_order_release, std::memory_order_relaxed));
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (section.tryEnter()) unlock();
  }
  return chain;
}

void *ObjectPool::allocate() {
  if (threadSafe && returnsWait) {
    // Busy lock: a slot whose free is still waiting serves without the lock.
    if (!section.tryEnter()) {
      if (void *reused = takeWaitingReturn()) return reused;
      section.enter();
    }
    applyReturns(releasedUnderLock);
  } else {
    lock();
  }
  if (!availableBlock) {
    // The new block is asked for outside the lock; another thread may have
    // made room meanwhile, and then the new one goes back unused.
    unlock();
    void *memory = ::operator new(poolBlockBytes); // a throw leaves the pool as it was
    lock();
    if (availableBlock) {
      Block *spare = static_cast<Block *>(memory);
      spare->next = releasedUnderLock;
      releasedUnderLock = spare;
    } else {
      Block *b = static_cast<Block *>(memory);
      b->capacity = capacity;
      b->usedCount = 0;
      b->freeHead = -1;
      b->nextUnused = 0;
      b->prev = nullptr;
      b->next = firstBlock;
      b->prevAvailable = b->nextAvailable = nullptr;
      b->pool = this;
      if (firstBlock) firstBlock->prev = b;
      firstBlock = availableBlock = b;
    }
  }
  Block *b = availableBlock;
  uint32_t index;
  if (b->freeHead >= 0) {
    index = uint32_t(b->freeHead);
    b->freeHead = freeWord(slot(b, index));
  } else {
    index = b->nextUnused++;
  }
  b->usedCount++;
  if (b->usedCount == b->capacity) {
    // Nothing reads a full block's own available links until it is pushed back.
    availableBlock = b->nextAvailable;
    if (availableBlock) availableBlock->prevAvailable = nullptr;
  }
  unlock();
  // The slot is this thread's from here on: its header is written outside the
  // lock. The block address sits in the word right before the object, so free
  // finds it whatever the header's padding.
  char *s = slot(b, index);
  usedWord(s + headerBytes - sizeof(void *)) = b;
  return s + headerBytes;
}

void ObjectPool::free(void *object) {
  if (!object) return;
  Block *b = blockOf(object);
  ObjectPool *pool = b->pool;
  if (!pool->threadSafe || !pool->returnsWait) {
    pool->lock();
    pool->returnSlot(b, static_cast<char *>(object), pool->releasedUnderLock);
    pool->unlock();
    return;
  }
  if (pool->section.tryEnter()) {
    pool->applyReturns(pool->releasedUnderLock);
    pool->returnSlot(b, static_cast<char *>(object), pool->releasedUnderLock);
    pool->unlock();
    return;
  }
  // The lock is taken: leave the return to its holder instead of waiting.
  void *head = pool->returns.load(std::memory_order_relaxed);
  do {
    returnLink(object) = head;
  } while (!pool->returns.compare_exchange_weak(head, object, std::memory_order_release, std::memory_order_relaxed));
  // Pairs with the fence after the holder leaves: either it sees this return,
  // or this try sees the lock free and applies it here.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (pool->section.tryEnter()) pool->unlock();
}

void ObjectPool::freeAll() {
  lock();
  // Waiting returns point into the blocks that go now.
  returns.store(nullptr, std::memory_order_relaxed);
  Block *all = firstBlock;
  firstBlock = nullptr;
  availableBlock = nullptr;
  unlock();
  releaseBlocks(all);
}

int ObjectPool::countBlocks() {
  lock();
  int n = 0;
  for (Block *b = firstBlock; b; b = b->next) n++;
  unlock();
  return n;
}

} // namespace LUtils
