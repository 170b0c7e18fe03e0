// ValuePool: chunks, slots and the two chunk lists.
#include "bindings/ruby_scenexml/value_pool.h"

#include <cstdlib>
#include <new>

namespace TmkLumoCore {

// Serves fixed-size payloads out of malloc'd chunks. Allocate takes a slot from the first chunk on
// the free-chunk list and mallocs a new chunk only when that list is empty. Release finds the
// owning chunk through the slot header and hands over to that chunk's pool, whose ReleaseSlot
// recycles the slot or frees the emptied chunk. Both sides rely on one rule: a chunk is on the
// free-chunk list exactly while inUse is below capacity.
union ValuePool::SlotHeader {
  Chunk *owner;
  int32_t nextFree;
};

struct ValuePool::Chunk {
  int32_t capacity;
  int32_t inUse;
  int32_t freeHead;           // slot index, -1 when the free list is empty
  // Slots from this index on have never been used, so a new chunk needs no free list threaded
  // through it.
  int32_t highWater;          // slots ever handed out
  Chunk *prev, *next;         // all chunks
  Chunk *prevFree, *nextFree; // chunks with a free slot
  ValuePool *pool;

  char *Slot(int32_t i, size_t slotBytes) {
    return reinterpret_cast<char *>(this) + ChunkHeaderBytes() + size_t(i) * slotBytes;
  }
};

namespace {

// Slot headers hold a pointer; every slot and payload starts 8-byte aligned.
constexpr size_t kAlign = alignof(void *);

size_t RoundUp(size_t n, size_t a) { return (n + a - 1) / a * a; }

class ScopedPoolLock {
public:
  ScopedPoolLock(std::recursive_mutex &m, bool active) : m_(m), active_(active) {
    if (active_) m_.lock();
  }
  ~ScopedPoolLock() {
    if (active_) m_.unlock();
  }

private:
  std::recursive_mutex &m_;
  bool active_;
};

} // namespace

size_t ValuePool::ChunkHeaderBytes() { return RoundUp(sizeof(Chunk), kAlign); }

ValuePool::ValuePool(size_t payloadBytes, bool locking)
    : slotBytes_(RoundUp(payloadBytes + sizeof(SlotHeader), kAlign)), locking_(locking) {}

// Frees chunks whether or not payloads are still out; those pointers dangle afterwards.
ValuePool::~ValuePool() {
  for (Chunk *c = chunks_; c;) {
    Chunk *next = c->next;
    std::free(c);
    c = next;
  }
  chunks_ = freeChunks_ = nullptr;
}

// With 8-byte pointers the chunk header takes 56 bytes and a 12-byte payload a 24-byte slot, so
// 65480 / 24 gives 2728 slots.
size_t ValuePool::ChunkCapacity() const { return (kChunkBytes - ChunkHeaderBytes()) / slotBytes_; }

size_t ValuePool::ChunkCount() const {
  size_t n = 0;
  for (const Chunk *c = chunks_; c; c = c->next) ++n;
  return n;
}

void ValuePool::LinkFree(Chunk *c) {
  c->prevFree = nullptr;
  c->nextFree = freeChunks_;
  if (freeChunks_) freeChunks_->prevFree = c;
  freeChunks_ = c;
}

void ValuePool::UnlinkFree(Chunk *c) {
  if (c->prevFree) c->prevFree->nextFree = c->nextFree;
  else if (freeChunks_ == c) freeChunks_ = c->nextFree;
  if (c->nextFree) c->nextFree->prevFree = c->prevFree;
  c->prevFree = c->nextFree = nullptr;
}

void *ValuePool::Allocate() {
  ScopedPoolLock lock(mutex_, locking_);
  if (!freeChunks_) {
    void *memory = std::malloc(kChunkBytes);
    if (!memory) return nullptr;
    Chunk *c = new (memory) Chunk();
    c->capacity = static_cast<int32_t>(ChunkCapacity());
    c->inUse = 0;
    c->freeHead = -1;
    c->highWater = 0;
    c->pool = this;
    c->prev = nullptr;
    c->next = chunks_;
    if (chunks_) chunks_->prev = c;
    chunks_ = c;
    c->prevFree = c->nextFree = nullptr;
    freeChunks_ = c;
  }
  Chunk *c = freeChunks_;
  int32_t index;
  // With no recycled slot, inUse equals highWater, and a listed chunk is not full, so the new
  // index stays below capacity.
  if (c->freeHead < 0) {
    index = c->highWater++;
  } else {
    index = c->freeHead;
    // Read before owner is stored below, since both share the same header bytes.
    c->freeHead = reinterpret_cast<SlotHeader *>(c->Slot(index, slotBytes_))->nextFree;
  }
  ++c->inUse;
  char *slot = c->Slot(index, slotBytes_);
  reinterpret_cast<SlotHeader *>(slot)->owner = c;
  if (c->inUse == c->capacity) UnlinkFree(c);
  return slot + sizeof(SlotHeader);
}

void ValuePool::Release(void *payload) {
  if (!payload) return;
  char *slot = static_cast<char *>(payload) - sizeof(SlotHeader);
  Chunk *c = reinterpret_cast<SlotHeader *>(slot)->owner;
  c->pool->ReleaseSlot(c, slot);
}

void ValuePool::ReleaseSlot(Chunk *c, void *slotAddress) {
  ScopedPoolLock lock(mutex_, locking_);
  char *slot = static_cast<char *>(slotAddress);
  // Tested before inUse drops: a full chunk is off the list and must rejoin it now that a slot
  // opens.
  if (c->inUse == c->capacity) LinkFree(c);
  const int32_t index = static_cast<int32_t>((slot - c->Slot(0, slotBytes_)) / static_cast<ptrdiff_t>(slotBytes_));
  reinterpret_cast<SlotHeader *>(slot)->nextFree = c->freeHead;
  c->freeHead = index;
  if (--c->inUse == 0) {
    if (c->prev) c->prev->next = c->next;
    else chunks_ = c->next;
    if (c->next) c->next->prev = c->prev;
    // Must precede the free, or freeChunks_ or a neighbour would keep pointing at released memory.
    UnlinkFree(c);
    c->~Chunk();
    std::free(c);
  }
}

namespace {

// Payload sizes: a Vector or a Color (three floats), a Transform (twelve).
ValuePool vectorPool(12);
ValuePool colorPool(12);
ValuePool transformPool(48);

} // namespace

ValuePool &VectorValuePool() { return vectorPool; }
ValuePool &ColorValuePool() { return colorPool; }
ValuePool &TransformValuePool() { return transformPool; }

} // namespace TmkLumoCore
