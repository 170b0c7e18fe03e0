// ObjectPool: block lists, slot hand-out and return.
#include "plugins/geometry/base/ondemand/object_pool.h"

#include <new>

namespace LUtils {

namespace {

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

// The slot header holds a block address; a larger alignment pads it so that
// the object behind it is aligned too.
size_t slotHeaderFor(size_t alignment) { return alignment > sizeof(void *) ? alignment : sizeof(void *); }

// Blocks are released as they are found while the lock is held.
void releaseBlock(ObjectPool::Block *b) { ::operator delete(static_cast<void *>(b)); }

// The header word of a slot, as block address (in use) or next free index (free).
ObjectPool::Block *&usedWord(char *slot) { return *reinterpret_cast<ObjectPool::Block **>(slot); }
int32_t &freeWord(char *slot) { return *reinterpret_cast<int32_t *>(slot); }

} // namespace

ObjectPool::ObjectPool(size_t objectSize, bool threadSafe, size_t alignment)
    : headerBytes(slotHeaderFor(alignment)),
      elementSize(roundUp(objectSize + slotHeaderFor(alignment), slotHeaderFor(alignment))),
      slotsOffset(roundUp(sizeof(Block), slotHeaderFor(alignment))),
      capacity(uint32_t((poolBlockBytes - slotsOffset) / elementSize)), threadSafe(threadSafe) {}

ObjectPool::~ObjectPool() { freeAll(); }

char *ObjectPool::slot(Block *b, uint32_t index) const {
  return reinterpret_cast<char *>(b) + slotsOffset + size_t(index) * elementSize;
}

ObjectPool::Block *ObjectPool::blockOf(void *object) { return usedWord(static_cast<char *>(object) - sizeof(void *)); }

void *ObjectPool::allocate() {
  lock();
  if (!availableBlock) {
    void *memory;
    try {
      memory = ::operator new(poolBlockBytes);
    } catch (...) {
      unlock();
      throw;
    }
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
  Block *b = availableBlock;
  uint32_t index;
  if (b->freeHead >= 0) {
    index = uint32_t(b->freeHead);
    b->freeHead = freeWord(slot(b, index));
  } else {
    index = b->nextUnused++;
  }
  b->usedCount++;
  char *s = slot(b, index);
  // The block address sits in the word right before the object, so free
  // finds it whatever the header's padding.
  usedWord(s + headerBytes - sizeof(void *)) = b;
  if (b->usedCount == b->capacity) {
    // Nothing reads a full block's own available links until it is pushed back.
    availableBlock = b->nextAvailable;
    if (availableBlock) availableBlock->prevAvailable = nullptr;
  }
  unlock();
  return s + headerBytes;
}

void ObjectPool::free(void *object) {
  if (!object) return;
  char *p = static_cast<char *>(object);
  Block *b = blockOf(object);
  ObjectPool *pool = b->pool;
  pool->lock();
  if (b->usedCount == b->capacity) {
    b->prevAvailable = nullptr;
    b->nextAvailable = pool->availableBlock;
    if (pool->availableBlock) pool->availableBlock->prevAvailable = b;
    pool->availableBlock = b;
  }
  char *s = p - pool->headerBytes;
  const uint32_t index = uint32_t(size_t(s - pool->slot(b, 0)) / pool->elementSize);
  freeWord(s) = b->freeHead;
  b->freeHead = int32_t(index);
  b->usedCount--;
  if (b->usedCount == 0) {
    if (b->prev) b->prev->next = b->next;
    else pool->firstBlock = b->next;
    if (b->next) b->next->prev = b->prev;
    if (b->prevAvailable) b->prevAvailable->nextAvailable = b->nextAvailable;
    else pool->availableBlock = b->nextAvailable;
    if (b->nextAvailable) b->nextAvailable->prevAvailable = b->prevAvailable;
    releaseBlock(b);
  }
  pool->unlock();
}

void ObjectPool::freeAll() {
  lock();
  while (firstBlock) {
    Block *b = firstBlock;
    firstBlock = b->next;
    releaseBlock(b);
  }
  availableBlock = nullptr;
  unlock();
}

int ObjectPool::countBlocks() {
  lock();
  int n = 0;
  for (Block *b = firstBlock; b; b = b->next) n++;
  unlock();
  return n;
}

} // namespace LUtils
