// The sample store's slots, index, sharing, intake and merge.
#include "plugins/rtengine/RTEngine/image/sub_sample_store.h"

#include <algorithm>

#include "plugins/rtengine/RTEngine/image/tile_patterns.h"

namespace LUtils {

namespace {

const char *const kSemaphoreBase = "LumoRTBufferLock";
const char *const kIndexBase = "LumoRTClientIndex";
const char *const kSlotBase = "LUMORTBUFFERFILE";
// Doubles as the read position before the first slot: (255 + 1) & 0x7F is 0, so reading starts at
// slot 0.
constexpr uint8_t kNoSlot = 255;
// The reader looks at most this many slots ahead for a ready one.
constexpr int kLookAhead = 8;
// A ready slot further than this past the read position drops the oldest
// incomplete one.
constexpr int kMaxLag = 7;

} // namespace

SubSampleStore::SubSampleStore() : nameSuffix(defaultSharedSuffix()) { usePrivateIndex(); }

SubSampleStore::~SubSampleStore() {
  // Runs while the index is still mapped, because dropping slots reads it; closeShared() then
  // takes the mapping away.
  reset();
  for (auto &s : slots) s.reset();
  closeShared();
}

std::string SubSampleStore::slotName(int n) const { return sharedObjectName(kSlotBase, n, nameSuffix); }
std::string SubSampleStore::indexName() const { return sharedObjectName(kIndexBase, -1, nameSuffix); }
std::string SubSampleStore::semaphoreName() const { return sharedObjectName(kSemaphoreBase, -1, nameSuffix); }

// index points either here or into the shared mapping, so the other methods use it without a null
// test.
void SubSampleStore::usePrivateIndex() {
  privateIndex = ClientIndex{};
  privateIndex.epoch = kNoEpoch;
  privateIndex.readPosition = kNoSlot;
  index = &privateIndex;
}

void SubSampleStore::unlinkAll() {
  NamedSemaphore::unlink(semaphoreName());
  SharedMemory::unlink(indexName());
  for (int n = 0; n < kSlots; ++n) SharedMemory::unlink(slotName(n));
}

void SubSampleStore::closeShared() {
  // A store that shares nothing keeps its private index and slots untouched.
  if (!sharingOn && !indexMapping.valid() && !semaphore.valid()) return;
  // The slots and the index mapping go first; index dangles from the next line until
  // usePrivateIndex() at the end.
  for (auto &s : slots) s.reset();
  indexMapping.close();
  // Going private under the lock (a slot that cannot be shared) must not
  // take the other processes' lock away with it.
  if (semaphoreHeld) semaphore.release();
  semaphoreHeld = false;
  semaphore.close();
  // The displaying process made the objects; they end with its run.
  if (creator) unlinkAll();
  sharingOn = false;
  creator = false;
  usePrivateIndex();
}

// Returns whether sharing is on afterwards. Joining takes the semaphore around the index setup, so
// two processes cannot initialise it at once; a failed attempt leaves the store private with its
// own index.
bool SubSampleStore::enableSharing(bool on, bool makeObjects) {
  if (on && !semaphore.valid()) {
    // Objects a crashed run left behind are dropped by the displaying
    // process; the others only join what exists.
    if (makeObjects) unlinkAll();
    const bool ok = semaphore.open(semaphoreName(), makeObjects);
    if (ok && semaphore.wait(NamedSemaphore::kForever)) {
      creator = makeObjects;
      const SharedMemory::Mode mode = makeObjects ? SharedMemory::createFresh : SharedMemory::openExisting;
      if (indexMapping.open(indexName(), sizeof(ClientIndex), mode)) {
        // Slots made so far are private memory that other processes cannot see, so they are
        // dropped before the shared index takes over.
        for (auto &s : slots) s.reset();
        index = reinterpret_cast<ClientIndex *>(indexMapping.data());
        // True for a newly made, zero-filled index and after invalidate(). A process joining a
        // valid index must leave the flags alone, since others have samples in flight.
        if (index->valid == 0) {
          std::fill(index->slotFlags, index->slotFlags + kSlots, uint8_t(0));
          index->readPosition = kNoSlot;
          index->slotsInUse = 0;
          // Only the maker clears the epoch; a joining process keeps the one already agreed on.
          if (makeObjects) index->epoch = kNoEpoch;
          index->valid = 1;
        }
        sharingOn = true;
      }
      semaphore.release();
    }
    // Undoes a partial start: without the index the semaphore is of no use, and the maker removes
    // the names it created.
    if (!sharingOn) {
      semaphore.close();
      if (makeObjects) unlinkAll();
      creator = false;
    }
    return sharingOn;
  }
  if (on) return sharingOn;
  closeShared();
  for (auto &s : slots) s.reset();
  usePrivateIndex();
  return false;
}

bool SubSampleStore::lock(unsigned ms) {
  // A private store has no semaphore to take, so the call succeeds at once and gives no exclusion
  // between threads.
  if (!sharingOn) return true;
  if (!semaphore.wait(ms)) return false;
  semaphoreHeld = true;
  return true;
}

void SubSampleStore::unlock() {
  // When ensureSlot() went private under the lock, closeShared() has already released the
  // semaphore; this test prevents a second post, which would let two holders in.
  if (!sharingOn || !semaphoreHeld) return;
  semaphoreHeld = false;
  semaphore.release();
}

void SubSampleStore::resize(int width, int height) {
  reset();
  // The image size is kept in 16 bits. The padded size rounds up to whole tiles: with a side of 8,
  // a width of 100 becomes 104.
  width = std::max(0, std::min(width, 0xFFFF));
  height = std::max(0, std::min(height, 0xFFFF));
  padW = (width + kTileSide - 1) / kTileSide * kTileSide;
  padH = (height + kTileSide - 1) / kTileSide * kTileSide;
  imageW = uint16_t(width);
  imageH = uint16_t(height);
  accum.create(padW, padH, -1);
  readOut = 0;
}

// Empties a shared slot for every process by resetting its header. The header lies in the mapping,
// so call this before the slot is reset.
void SubSampleStore::clearSharedHeader(int n) {
  SubSamplesBuffer *b = slots[n].get();
  if (b && b->shared() && b->header) {
    b->header->flags &= ~kSlotActive;
    b->header->filled = 0;
  }
}

void SubSampleStore::dropSlots() {
  for (int n = 0; n < kSlots; ++n) {
    if (!slots[n]) continue;
    // While the index is valid other processes may still use the contents, so only this process's
    // view goes. After invalidate() the contents are void and the header is emptied too.
    if (index->valid == 0) clearSharedHeader(n);
    slots[n].reset();
  }
}

void SubSampleStore::reset() {
  // Must come before valid is set to 1 below, because dropSlots() decides by the old value whether
  // to empty the shared headers.
  dropSlots();
  // A valid shared index belongs to all processes and is left as it is; a private or invalidated
  // one is emptied here.
  if (!(index->valid && sharingOn)) {
    index->valid = 1;
    std::fill(index->slotFlags, index->slotFlags + kSlots, uint8_t(0));
    index->readPosition = kNoSlot;
    index->slotsInUse = 0;
  }
  accum.clearEntries();
  readOut = 0;
}

void SubSampleStore::invalidate() {
  if (!sharingOn) return;
  // valid = 0 makes the next reset() empty the index, and resetPending makes the next
  // takeResetRequest() empty the slots that process holds.
  index->valid = 0;
  index->resetPending = 1;
}

void SubSampleStore::takeResetRequest() {
  if (!sharingOn || index->resetPending == 0) return;
  for (int n = 0; n < kSlots; ++n) {
    if (!slots[n]) continue;
    clearSharedHeader(n);
    slots[n].reset();
  }
  // The request is shared, so the first process to serve it clears it and later callers find
  // nothing to do.
  index->resetPending = 0;
}

void SubSampleStore::bumpEpoch() {
  // kNoEpoch is a marker, not a number to count from; the first bump therefore gives 1.
  if (index->epoch == kNoEpoch) index->epoch = 0;
  ++index->epoch;
}

void SubSampleStore::noteEpoch(uint32_t e) {
  if (e == kNoEpoch) return;
  // The marker is replaced first so that it never takes part in the maximum. From then on the
  // epoch only grows, and a late, older one changes nothing.
  if (index->epoch == kNoEpoch) index->epoch = e;
  index->epoch = std::max(index->epoch, e);
}

void SubSampleStore::dropFreedSlots() {
  // Another process can free a slot in the shared index while this one still holds its buffer;
  // dropping it avoids writing into a stale view.
  for (int n = 0; n < kSlots; ++n)
    if (slots[n] && !(index->slotFlags[n] & kSlotInUse)) slots[n].reset();
}

std::unique_ptr<SubSamplesBuffer> SubSampleStore::makeBuffer(int n) const {
  if (sharingOn) return std::make_unique<IPCSubSamplesBuffer>(n, slotName(n));
  return std::make_unique<SubSamplesBuffer>(n);
}

void SubSampleStore::ensureSlot(int n) {
  if (!slots[n]) {
    const bool preview = slotPreview(n);
    // Preview slots cover the padded image, so that tiles at the edge are whole; full levels cover
    // the exact image.
    const int w = preview ? padW : imageW, h = preview ? padH : imageH;
    slots[n] = makeBuffer(n);
    if (!slots[n]->create(w, h, preview ? n : -1) && sharingOn) {
      // A slot that cannot be shared sends the store private for the rest
      // of the render, this sample's slot taken anew; the levels merged so
      // far stay in the image, only those in flight are lost.
      const uint8_t flags = index->slotFlags[n];
      slots[n].reset();
      dropSlots();
      enableSharing(false, false);
      // enableSharing() has switched to an empty private index, so this slot's flags are put back
      // and it counts as the only one in use.
      index->slotFlags[n] = flags;
      index->slotsInUse = 1;
      slots[n] = makeBuffer(n);
      slots[n]->create(w, h, preview ? n : -1);
    }
  }
  slots[n]->activate();
}

// The reading side's counterpart of ensureSlot(): it only joins a slot that another process made
// and never creates one. On failure the slot stays empty and is tried again at the next look.
void SubSampleStore::attachSlot(int n) {
  if (!sharingOn || slots[n]) return;
  const bool preview = slotPreview(n);
  const SlotHeader grid = slotGrid(preview ? padW : imageW, preview ? padH : imageH, preview ? n : -1);
  auto b = makeBuffer(n);
  if (b->attach(grid.width, grid.height)) slots[n] = std::move(b);
}

void SubSampleStore::addSample(int x, int y, const Color &colour, int32_t value, uint8_t levelByte) {
  // The low seven bits choose the slot and the top bit marks a preview: 0x85 is preview slot 5,
  // 0x45 is full-level slot 69.
  const int n = levelByte & 0x7F;
  const bool preview = (levelByte & 0x80) != 0;
  if (index->slotFlags[n] & kSlotInUse) {
    // A full level and a preview level share no slot.
    if (slotPreview(n) != preview) return;
    ensureSlot(n);
  } else {
    if (index->slotsInUse >= kSlots) return;
    // Flag and slotsInUse change together here and in releaseSlot(); the count is what stops new
    // slots being taken.
    index->slotFlags[n] = uint8_t(kSlotInUse | (preview ? kSlotPreview : 0));
    ++index->slotsInUse;
    ensureSlot(n);
  }
  SubSamplesBuffer *b = slots[n].get();
  if (!b || !b->header || !b->entries) return;
  if (preview) {
    // A preview slot holds one entry per tile: with a side of 8, pixel (19, 10) goes to entry (2,
    // 1). mergeSlot() finds the pixel again from the tile pattern.
    x /= kTileSide;
    y /= kTileSide;
  }
  // Bundle items come from other processes and the network: only inside
  // the slot's grid, and a shared header is another process's to rewrite,
  // so only inside the entries this buffer mapped too.
  if (x < 0 || y < 0 || x >= b->header->width || y >= b->header->height) return;
  const size_t at = size_t(x) + size_t(b->header->width) * size_t(y);
  if (at >= b->entryCount) return;
  SampleEntry &e = b->entries[at];
  // Assigned, not added, so an entry holds one sample and mergeSlot() can add exactly 1 to the
  // pixel's count.
  e.r = colour.r;
  e.g = colour.g;
  e.b = colour.b;
  e.count = 1;
  e.value = value;
  ++b->header->filled;
}

// Returns the slot to merge next, or -1. The caller must hand it to releaseSlot() afterwards: a
// slot that overtook an incomplete one does not move the read position and would be returned
// again.
int SubSampleStore::nextReadySlot() {
  const int r = index->readPosition;
  int n = (r + 1) & 0x7F;
  bool skipped = false;
  int ready = -1;
  for (int looked = 0; looked < kLookAhead; ++looked) {
    if (!slots[n]) attachSlot(n);
    SubSamplesBuffer *b = slots[n].get();
    bool notReady = false;
    if (b && b->header && (index->slotFlags[n] & kSlotInUse)) {
      if (b->header->filled >= b->header->expected) {
        // The position moves only when nothing incomplete was passed, so that a late slot is
        // looked at again on the next call. Slots not in use do not count as passed.
        if (!skipped) index->readPosition = uint8_t(n);
        ready = n;
        break;
      }
      skipped = true;
      notReady = true;
    }
    // An incomplete preview level holds back everything after it; full levels may overtake each
    // other.
    if (notReady && slotPreview(n)) return -1;
    if (((n + 1) & 0x7F) == r) return -1;
    n = (n + 1) & 0x7F;
  }
  if (ready < 0) return -1;
  // With r = 70, slot 71 incomplete and slot 78 ready, the distance is 8: slot 71 is given up with
  // its samples and the position moves to 71. The mask keeps the distance right across the wrap,
  // as from 122 to 2.
  if (skipped && r != kNoSlot && ((ready - r) & 0x7F) > kMaxLag) {
    for (int m = (r + 1) & 0x7F; m != ready; m = (m + 1) & 0x7F) {
      SubSamplesBuffer *b = slots[m].get();
      if (!b || !b->header || b->header->filled >= b->header->expected) continue;
      if (index->slotFlags[m] & kSlotInUse) {
        clearSharedHeader(m);
        slots[m].reset();
        index->slotFlags[m] = 0;
        --index->slotsInUse;
      }
      index->readPosition = uint8_t(m);
      break;
    }
  }
  return ready;
}

void SubSampleStore::mergeSlot(int n) {
  SubSamplesBuffer *b = slots[n].get();
  if (!b || !b->header || !accum.entries) return;
  const bool preview = slotPreview(n);
  const int w = b->header->width, h = b->header->height;
  // A grid other than the one mapped (a header rewritten by another
  // process) reads nothing.
  if (size_t(w) * size_t(h) != b->entryCount) return;
  for (int i = 0; i < h; ++i)
    for (int k = 0; k < w; ++k) {
      const SampleEntry &e = b->entries[size_t(k) + size_t(w) * size_t(i)];
      // Entries without a sample occur in slots that are not full; they must not raise the pixel's
      // count.
      if (e.count == 0) continue;
      int px = k, py = i;
      if (preview) {
        // Tiles are numbered row by row and the pattern gives each its own offset for level n.
        // Entry (2, 1) in a grid 13 wide is tile 15, its pixel lying in the tile that starts at
        // (16, 8) for a side of 8.
        const int t = k + i * w;
        px = kTileSide * k + tileSampleOffset(t, n, 0);
        py = kTileSide * i + tileSampleOffset(t, n, 1);
      }
      if (px >= padW || py >= padH) continue;
      SampleEntry &a = accum.entries[size_t(px) + size_t(padW) * size_t(py)];
      a.r += e.r;
      a.g += e.g;
      a.b += e.b;
      a.count += 1;
    }
  // readOutRows() picks its pixel pipe from these two; a merge that returned early leaves them as
  // they were.
  lastMerged = n;
  lastMergedIsPreview = preview;
}

SubSampleStore::MergedCounts SubSampleStore::mergedCounts() const {
  MergedCounts counts;
  if (!accum.entries || imageW == 0 || imageH == 0) return counts;
  int32_t fewest = INT32_MAX;
  // Padding pixels are left out, since a full level never fills them and they would hold the
  // minimum down.
  for (int y = 0; y < imageH && y < padH; ++y)
    for (int x = 0; x < imageW && x < padW; ++x) {
      const int32_t n = accum.entries[size_t(x) + size_t(padW) * size_t(y)].count;
      fewest = std::min(fewest, n);
      counts.pixelsWithSamples += n > 0;
    }
  counts.fewest = fewest == INT32_MAX ? 0 : fewest;
  return counts;
}

void SubSampleStore::releaseSlot(int n) {
  // Releasing a free slot does nothing, so slotsInUse cannot be lowered twice for the same slot.
  if (!(index->slotFlags[n] & kSlotInUse)) return;
  clearSharedHeader(n);
  slots[n].reset();
  index->slotFlags[n] = 0;
  --index->slotsInUse;
}

} // namespace LUtils
