// Private and shared level slots of the sample store.
#include "plugins/rtengine/RTEngine/image/sub_samples_buffer.h"

#include <cstdlib>
#include <new>

#include "plugins/rtengine/RTEngine/image/tile_patterns.h"

namespace LUtils {

SlotHeader slotGrid(int width, int height, int previewLevel) {
  SlotHeader h;
  width = width > 0 ? width : 0;
  height = height > 0 ? height : 0;
  if (previewLevel < 0) {
    h.width = uint16_t(width);
    h.height = uint16_t(height);
    h.expected = uint32_t(h.width) * h.height;
    return h;
  }
  const int tw = (width + kTileSide - 1) / kTileSide, th = (height + kTileSide - 1) / kTileSide;
  h.width = uint16_t(tw);
  h.height = uint16_t(th);
  for (int i = 0; i < th; ++i)
    for (int k = 0; k < tw; ++k) {
      const int t = k + i * tw;
      const int x = kTileSide * k + tileSampleOffset(t, previewLevel, 0);
      const int y = kTileSide * i + tileSampleOffset(t, previewLevel, 1);
      if (x < width && y < height) ++h.expected;
    }
  return h;
}

size_t slotBytes(const SlotHeader &h) {
  return sizeof(SlotHeader) + sizeof(SampleEntry) * size_t(h.width) * size_t(h.height);
}

SubSamplesBuffer::~SubSamplesBuffer() { SubSamplesBuffer::release(); }

void SubSamplesBuffer::clearEntries() {
  for (uint32_t i = 0; i < entryCount; ++i) {
    entries[i] = SampleEntry();
    entries[i].value = -1;
  }
}

bool SubSamplesBuffer::create(int width, int height, int previewLevel) {
  release();
  header = new (std::nothrow) SlotHeader(slotGrid(width, height, previewLevel));
  if (!header) return false;
  const uint32_t n = uint32_t(header->width) * header->height;
  entries = n ? new (std::nothrow) SampleEntry[n] : nullptr;
  if (n && !entries) {
    release();
    return false;
  }
  entryCount = n;
  clearEntries();
  return true;
}

bool SubSamplesBuffer::attach(int, int) { return false; }

void SubSamplesBuffer::activate() {
  // Every sample filed activates its slot again: an active slot keeps its
  // count, or a level would never become complete.
  if (!header || (header->flags & kSlotActive)) return;
  header->filled = 0;
  header->flags |= kSlotActive;
}

void SubSamplesBuffer::release() {
  delete header;
  delete[] entries;
  header = nullptr;
  entries = nullptr;
  entryCount = 0;
}

namespace {

// Whether the slot object of that name exists, is ours alone and no process
// holds a level in it: a slot number is taken in turn by preview levels
// (a sample a tile) and full passes (a sample a pixel), and the object a
// level of the one kind left is too small or too large for the other.
bool slotFree(const std::string &name) {
  SharedMemory probe;
  if (!probe.open(name, sizeof(SlotHeader), SharedMemory::openExisting)) return false;
  return !(reinterpret_cast<const SlotHeader *>(probe.data())->flags & kSlotActive);
}

} // namespace

bool IPCSubSamplesBuffer::create(int width, int height, int previewLevel) {
  release();
  const SlotHeader grid = slotGrid(width, height, previewLevel);
  const size_t bytes = slotBytes(grid);
  if (!mapping.open(name, bytes, SharedMemory::createOrOpen) &&
      !(slotFree(name) && mapping.open(name, bytes, SharedMemory::createFresh)))
    return false;
  auto *h = reinterpret_cast<SlotHeader *>(mapping.data());
  auto *e = reinterpret_cast<SampleEntry *>(mapping.data() + sizeof(SlotHeader));
  if (!(h->flags & kSlotActive)) {
    *h = grid;
    h->flags |= kSlotActive;
    header = h;
    entries = e;
    entryCount = uint32_t(grid.width) * grid.height;
    clearEntries();
  } else if (h->width != grid.width || h->height != grid.height) {
    // Another process made this slot for another image.
    release();
    return false;
  }
  header = h;
  entries = e;
  entryCount = uint32_t(grid.width) * grid.height;
  return true;
}

bool IPCSubSamplesBuffer::attach(int expectedWidth, int expectedHeight) {
  release();
  if (!mapping.open(name, sizeof(SlotHeader), SharedMemory::openExisting)) return false;
  const SlotHeader seen = *reinterpret_cast<const SlotHeader *>(mapping.data());
  const size_t real = mapping.realSize();
  mapping.close();
  if (!(seen.flags & kSlotActive) || seen.width != expectedWidth || seen.height != expectedHeight ||
      real < slotBytes(seen) || !mapping.open(name, slotBytes(seen), SharedMemory::openExisting)) {
    release();
    return false;
  }
  header = reinterpret_cast<SlotHeader *>(mapping.data());
  entries = reinterpret_cast<SampleEntry *>(mapping.data() + sizeof(SlotHeader));
  entryCount = uint32_t(seen.width) * seen.height;
  return true;
}

void IPCSubSamplesBuffer::release() {
  mapping.close();
  header = nullptr;
  entries = nullptr;
  entryCount = 0;
}

} // namespace LUtils
