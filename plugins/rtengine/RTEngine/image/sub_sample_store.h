// SubSampleStore: the samples of the progressive image, kept per level slot
// (128 of them) until a level is complete and then merged into one
// accumulation buffer of colour sums and counts. With sharing on, the slots
// and their index live in named shared memory under a named semaphore, so
// that the engine processes of one machine write into the same slots and the
// displaying process drains them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/rtengine/RTEngine/image/shared_memory.h"
#include "plugins/rtengine/RTEngine/image/sub_samples_buffer.h"
#include "utils/math/color.h"

namespace LUtils {

// The index of the slots, 144 bytes, shared in place (the same layout
// privately when sharing is off).
struct ClientIndex {
  uint8_t valid;        // 1 once set up; the displaying process sets 0 to ask for a reset
  uint8_t readPosition; // slot handed to the reader last; 255 none
  uint8_t slotFlags[128];
  uint8_t reserved0[2];
  uint32_t epoch; // highest epoch seen; 0xFFFFFFFF none
  uint8_t resetPending;
  uint8_t reserved1[3];
  int32_t slotsInUse;
};
static_assert(sizeof(ClientIndex) == 144, "the client index is 144 bytes");

constexpr uint8_t kSlotInUse = 1;
constexpr uint8_t kSlotPreview = 2;
constexpr int kSlots = 128;
constexpr uint32_t kNoEpoch = 0xFFFFFFFFu;

// Called under the image buffer's lock, and, across processes, under lock()
// (the image buffer's lock first, then this one). Pixels are image pixels;
// colours are linear sums.
class SubSampleStore {
public:
  SubSampleStore();
  ~SubSampleStore();
  SubSampleStore(const SubSampleStore &) = delete;
  SubSampleStore &operator=(const SubSampleStore &) = delete;

  // The suffix of the named objects' names (tests run stores of their own).
  void setNameSuffix(const std::string &suffix) { nameSuffix = suffix; }
  // on: the displaying process (creator) makes the semaphore and the index
  // fresh; the others only open what exists and stay private when nothing
  // is there. Answers whether sharing is on.
  bool enableSharing(bool on, bool creator);
  bool sharing() const { return sharingOn; }
  // With sharing: the semaphore within ms (NamedSemaphore::kForever: no
  // limit); without: always true.
  bool lock(unsigned ms);
  void unlock();

  void resize(int width, int height);
  void reset();
  void invalidate();
  void takeResetRequest();
  void bumpEpoch();
  void noteEpoch(uint32_t e);
  uint32_t epoch() const { return index->epoch; }
  bool resetNotPending() const { return index->resetPending == 0; }
  void dropFreedSlots();
  // Files one sample; an item outside its slot's grid changes nothing.
  void addSample(int x, int y, const Color &colour, int32_t value, uint8_t levelByte);
  int nextReadySlot();
  void mergeSlot(int n);
  void releaseSlot(int n);

  const ClientIndex &clientIndex() const { return *index; }
  SubSamplesBuffer *slotBuffer(int n) const { return slots[n].get(); }
  // The accumulation buffer: padded width x padded height entries.
  const SubSamplesBuffer &accumulation() const { return accum; }
  // The fewest samples merged into any pixel of the image (0 without one)
  // and the pixels that hold any.
  struct MergedCounts {
    int32_t fewest = 0;
    int64_t pixelsWithSamples = 0;
  };
  MergedCounts mergedCounts() const;
  int32_t fewestMergedSamples() const { return mergedCounts().fewest; }
  int paddedWidth() const { return padW; }
  int paddedHeight() const { return padH; }
  int lastMergedSlot() const { return lastMerged; }
  bool lastMergedPreview() const { return lastMergedIsPreview; }
  // Set by the image buffer's read-out; cleared by reset and resize.
  uint8_t readOut = 0;

  std::string slotName(int n) const;
  std::string indexName() const;
  std::string semaphoreName() const;

private:
  void ensureSlot(int n);
  // Drops every slot this store holds (their headers freed after a reset
  // request), keeping the accumulation.
  void dropSlots();
  void attachSlot(int n);
  bool slotPreview(int n) const { return (index->slotFlags[n] & kSlotPreview) != 0; }
  void clearSharedHeader(int n);
  void usePrivateIndex();
  void closeShared();
  void unlinkAll();
  std::unique_ptr<SubSamplesBuffer> makeBuffer(int n) const;

  std::unique_ptr<SubSamplesBuffer> slots[kSlots];
  SubSamplesBuffer accum;
  ClientIndex privateIndex{};
  ClientIndex *index = &privateIndex;
  SharedMemory indexMapping;
  NamedSemaphore semaphore;
  // Whether this store holds the semaphore (taken by lock()).
  bool semaphoreHeld = false;
  bool sharingOn = false;
  bool creator = false;
  int lastMerged = -1;
  bool lastMergedIsPreview = false;
  int padW = 0, padH = 0;
  uint16_t imageW = 0, imageH = 0;
  std::string nameSuffix;
};

} // namespace LUtils
