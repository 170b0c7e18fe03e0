// ObjectPool: the fixed-size allocator behind the class-level new and delete
// of the on-demand primitives, which render threads create and free in bulk
// while the core expands and collapses their owners.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "utils/threads/locks.h"

namespace LUtils {

// Hands out slots of one size from blocks of exactly poolBlockBytes bytes,
// header included. Each block keeps a last-in, first-out free list; a block is
// released the moment its last slot comes back, and a full block that gets a
// slot back becomes the first one the next allocate tries.
//
// Threads: with threadSafe every change to the lists holds the pool's lock (a
// spinning critical section), and free goes to the pool that owns the slot,
// so any thread may free what another allocated. A free that finds the lock
// taken does not wait: it leaves the slot on the pool's list of returns, and
// whoever holds the lock applies every waiting return before it leaves (and
// right after it enters), so countBlocks sees them all. An allocate that
// finds the lock taken hands out a waiting return if there is one. Blocks
// are taken from and given back to the system outside the lock. Ownership:
// the pool owns its
// blocks; objects in them are constructed and destroyed by their class, and
// freeAll or the destructor release blocks without running any destructor.
//
// Layout: a slot is a header of slotHeaderBytes (the owning block's address
// while in use, the next free slot's index while free) followed by the
// object, which is thus aligned to `alignment` (8, or 16 for classes that need
// it). Slots start after the block header, rounded up to the alignment:
// capacity = (poolBlockBytes - slotsOffset) / elementSize.
class ObjectPool {
public:
  static constexpr size_t poolBlockBytes = 65536;

  // The block header, at the start of each block.
  struct Block {
    uint32_t capacity;
    uint32_t usedCount;
    int32_t freeHead;                     // first free slot, -1 for none
    uint32_t nextUnused;                  // slots from here on were never handed out
    Block *prev, *next;                   // all blocks, newest first
    Block *prevAvailable, *nextAvailable; // blocks with a free slot
    ObjectPool *pool;
  };

  // objectSize: bytes of one object; alignment: 8 or 16. No block is
  // allocated until the first allocate.
  explicit ObjectPool(size_t objectSize, bool threadSafe = true, size_t alignment = 8);
  ~ObjectPool();
  ObjectPool(const ObjectPool &) = delete;
  ObjectPool &operator=(const ObjectPool &) = delete;

  // An uninitialised object's storage; never null. A failed block allocation
  // throws what the library's operator new throws and leaves the pool as it was.
  void *allocate();
  // Gives back storage that allocate returned (null is ignored).
  static void free(void *object);
  // Releases every block; no destructor runs.
  void freeAll();

  size_t getElementSize() const { return elementSize; }
  size_t getSlotHeaderBytes() const { return headerBytes; }
  // Slots in one block.
  uint32_t getBlockCapacity() const { return capacity; }
  // Blocks held now, and the block an object lives in (for checks).
  int countBlocks();
  Block *firstBlockForCheck() const { return firstBlock; }
  static Block *blockOf(void *object);

private:
  char *slot(Block *b, uint32_t index) const;
  // Enters the lock and applies the waiting returns.
  void lock();
  // Applies the waiting returns, leaves the lock, then releases the blocks
  // that emptied; takes the lock again for returns that came in meanwhile.
  void unlock();
  // Puts one slot back on its block's free list (lock held); the block is
  // unlinked and chained onto `released` when that was its last slot.
  void returnSlot(Block *b, char *object, Block *&released);
  void applyReturns(Block *&released);
  // Takes one waiting return off the list for a new allocation, or null.
  void *takeWaitingReturn();

  size_t headerBytes;
  size_t elementSize;
  size_t slotsOffset;
  uint32_t capacity;
  Block *firstBlock = nullptr;
  Block *availableBlock = nullptr;
  bool threadSafe;
  bool returnsWait; // the object has room for the returns' link word
  SpinCriticalSection section;
  // Frees that found the lock taken, chained through the word at the start
  // of each object; taken whole by the lock's holder.
  std::atomic<void *> returns{nullptr};
  // Set by lock, cleared by unlock: blocks emptied under the lock.
  Block *releasedUnderLock = nullptr;
};

} // namespace LUtils
