// The packet pool's blocks and free list.
#include "plugins/rtengine/RTEngine/packets/packet_allocator.h"

#include <cstdlib>
#include <new>

namespace LUtils {

namespace {
constexpr uintptr_t kPacketAlign = 64;
// Room for the alignment and the word before the aligned start.
constexpr size_t kBlockSlack = 128;
} // namespace

// One allocation of n packets plus the slack; the allocation's own address
// sits in the word before the first packet.
struct PacketAllocator::Block {
  Block *next = nullptr;
  RayPacket *packets = nullptr;
  int used = 0;
  int capacity;

  explicit Block(int n) : capacity(n) {
    void *raw = std::calloc(1, size_t(n) * sizeof(RayPacket) + kBlockSlack);
    if (!raw) throw "[_SequenceBlock] Could not allocate memory";
    const uintptr_t start =
        (reinterpret_cast<uintptr_t>(raw) + sizeof(void *) + kPacketAlign - 1) & ~(kPacketAlign - 1);
    reinterpret_cast<void **>(start)[-1] = raw;
    packets = reinterpret_cast<RayPacket *>(start);
  }
  // A packet is made when it is first handed out: a block is large, and the
  // pages of packets a render never takes are then never touched.
  RayPacket *take() { return new (&packets[used++]) RayPacket(); }
  ~Block() {
    for (int i = 0; i < used; ++i) packets[i].~RayPacket();
    std::free(reinterpret_cast<void **>(packets)[-1]);
  }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
};

PacketAllocator::PacketAllocator(int n) : blockPackets(n > 0 ? n : 1) {}

PacketAllocator::~PacketAllocator() {
  while (first) {
    Block *next = first->next;
    delete first;
    first = next;
  }
}

RayPacket *PacketAllocator::fromBlock() {
  if (!last || last->used == last->capacity) {
    Block *b = new Block(blockPackets);
    (last ? last->next : first) = b;
    last = b;
    ++blockCount;
  }
  return last->take();
}

PacketHandle PacketAllocator::get() {
  SectionGuard<CriticalSection> guard(lock);
  RayPacket *p = freeList;
  if (p) freeList = p->freeLink;
  else p = fromBlock();
  ++handedOut;
  p->count = 0;
  p->freeLink = nullptr;
  p->useCount = 1;
  return PacketHandle(this, p);
}

void PacketAllocator::giveBack(RayPacket *p) {
  SectionGuard<CriticalSection> guard(lock);
  p->freeLink = freeList;
  freeList = p;
  --handedOut;
}

} // namespace LUtils
