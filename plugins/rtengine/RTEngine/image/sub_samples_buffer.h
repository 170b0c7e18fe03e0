// SubSamplesBuffer: the samples of one level of the progressive scheme (or
// the accumulation buffer of the image), in private memory; and
// IPCSubSamplesBuffer, the same in a named mapping shared by the engine
// processes of one machine.
#pragma once

#include <cstdint>
#include <string>

#include "plugins/rtengine/RTEngine/image/sample_entry.h"
#include "plugins/rtengine/RTEngine/image/shared_memory.h"

namespace LUtils {

// The 16-byte header in front of a slot's entries; shared in place.
struct SlotHeader {
  uint16_t width = 0;   // entries per row
  uint16_t height = 0;  // rows
  uint32_t expected = 0; // entries that will receive a sample in this level
  uint32_t filled = 0;   // samples written so far
  uint32_t flags = 0;    // bit 0: active
};
static_assert(sizeof(SlotHeader) == 16, "slot headers are 16 bytes");

constexpr uint32_t kSlotActive = 1;
// A preview level keeps one sample per 8 x 8 tile.
constexpr int kTileSide = 8;

// The grid of a slot: width x height entries for a full level (previewLevel
// < 0); for preview level n one entry per tile, expected where the tile's
// sample n falls inside width x height.
SlotHeader slotGrid(int width, int height, int previewLevel);
// Bytes of a slot mapping with that header.
size_t slotBytes(const SlotHeader &h);

// Used under the store's locks only.
class SubSamplesBuffer {
public:
  explicit SubSamplesBuffer(int slot = -1) : slot(slot) {}
  virtual ~SubSamplesBuffer();
  SubSamplesBuffer(const SubSamplesBuffer &) = delete;
  SubSamplesBuffer &operator=(const SubSamplesBuffer &) = delete;

  // Frees what it holds and makes an empty grid; false when that fails.
  virtual bool create(int width, int height, int previewLevel);
  // A private buffer has nothing to attach to.
  virtual bool attach(int expectedWidth, int expectedHeight);
  // Filled 0 and active, unless it is active already.
  virtual void activate();
  virtual void release();
  // Whether the entries live in a mapping other processes see.
  virtual bool shared() const { return false; }

  // Every entry empty (no sums, count 0, value -1).
  void clearEntries();

  int slot;
  uint32_t entryCount = 0;
  SampleEntry *entries = nullptr;
  SlotHeader *header = nullptr;
};

class IPCSubSamplesBuffer : public SubSamplesBuffer {
public:
  IPCSubSamplesBuffer(int slot, std::string name) : SubSamplesBuffer(slot), name(std::move(name)) {}
  ~IPCSubSamplesBuffer() override { release(); }

  // Maps the slot (made when missing); keeps the header another process
  // already made active, else writes this one's grid into it. A free slot
  // object of another size is made anew under the name (a process that
  // still maps the old one keeps memory it may touch).
  bool create(int width, int height, int previewLevel) override;
  // Maps a slot another process made active: only when its real size holds
  // the grid its header claims and that grid is the expected one.
  bool attach(int expectedWidth, int expectedHeight) override;
  void release() override;
  bool shared() const override { return true; }

private:
  std::string name;
  SharedMemory mapping;
};

} // namespace LUtils
