// PacketAllocator: a render thread's pool of ray packets, made in blocks and
// reused through a free list; PacketHandle, the counted handle of a packet.
#pragma once

#include <cstdint>

#include "plugins/rtengine/RTEngine/packets/ptr_alloc.h"
#include "plugins/rtengine/RTEngine/packets/ray_packet.h"
#include "utils/threads/locks.h"

namespace LUtils {

class PacketAllocator;
using PacketHandle = PtrAlloc<RayPacket, PacketAllocator>;

// One per render thread. Packets are never freed during a render: a packet
// whose last handle is released goes to the free list and is handed out
// again. The pool's destructor frees every block (the handles must be gone).
class PacketAllocator {
public:
  static constexpr int kBlockPackets = 32;

  explicit PacketAllocator(int blockPackets = kBlockPackets);
  ~PacketAllocator();
  PacketAllocator(const PacketAllocator &) = delete;
  PacketAllocator &operator=(const PacketAllocator &) = delete;

  // A packet with count 0 and one use: from the free list, else new from a
  // block. A block that cannot be allocated throws the text
  // "[_SequenceBlock] Could not allocate memory".
  PacketHandle get();
  void giveBack(RayPacket *packet);

  // Packets handed out and not given back; blocks made.
  int outstanding() const { return handedOut; }
  int blocks() const { return blockCount; }

private:
  struct Block;
  RayPacket *fromBlock();

  CriticalSection lock;
  int blockPackets;
  Block *first = nullptr;
  Block *last = nullptr;
  int blockCount = 0;
  RayPacket *freeList = nullptr;
  int handedOut = 0;
};

} // namespace LUtils
