// ValuePool: a fixed-size block allocator for the payloads of the host value
// classes (vectors, colours, transforms). Payloads come from 64 KB chunks;
// a chunk is freed as soon as its last payload is released.
//
// Each slot starts with a header word that holds the owning chunk while the
// slot is in use and the index of the next free slot while it is free, so
// Release needs only the payload address. Interpreter thread; a pool built
// with locking guards every allocation and release with its mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace TmkLumoCore {

class ValuePool {
public:
  static constexpr size_t kChunkBytes = 65536;

  explicit ValuePool(size_t payloadBytes, bool locking = false);
  ~ValuePool();
  ValuePool(const ValuePool &) = delete;
  ValuePool &operator=(const ValuePool &) = delete;

  // A payload of the pool's size (8-byte aligned); null when no chunk could
  // be allocated.
  void *Allocate();
  // Gives back a payload of any pool; null does nothing.
  static void Release(void *payload);

  size_t SlotBytes() const { return slotBytes_; }
  // Payloads per chunk: what fits after the chunk header.
  size_t ChunkCapacity() const;
  size_t ChunkCount() const;

  // The bytes of the header at the start of every chunk.
  static size_t ChunkHeaderBytes();

private:
  struct Chunk;
  union SlotHeader;

  void LinkFree(Chunk *c);
  void UnlinkFree(Chunk *c);
  void ReleaseSlot(Chunk *c, void *payload);

  size_t slotBytes_;
  Chunk *chunks_ = nullptr;
  Chunk *freeChunks_ = nullptr;
  bool locking_;
  std::recursive_mutex mutex_;
};

// The three pools of the value classes, built when the library loads.
ValuePool &VectorValuePool();
ValuePool &ColorValuePool();
ValuePool &TransformValuePool();

} // namespace TmkLumoCore
