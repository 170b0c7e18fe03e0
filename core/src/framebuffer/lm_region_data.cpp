// LMRegionData: channel records, pixel stores, the fragment pools and the
// writing of samples into pixels.
#include "core/src/framebuffer/lm_region_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "utils/memory/aligned_alloc.h"
#include "utils/system/ascii_text.h"

namespace LUtils {

// A block of fragment data records; the records follow the header.
struct LMRegionData::DataBlock {
  DataBlock *next;
  // Counts the records handed out of this block. takeDataRecord passes over a block once this
  // reaches kDataRecordsPerBlock, and resetDataPool sets it back to 0.
  int used;
  unsigned char *record(int i, int size) {
    return reinterpret_cast<unsigned char *>(this) + sizeof(DataBlock) + size_t(i) * size_t(size);
  }
};

namespace {

// dst must have room for kNameSize bytes. Longer names are cut so that the terminator still fits,
// and a null src gives an empty name.
void copyName(char *dst, const char *src) {
  size_t n = 0;
  if (src)
    for (; n < ChannelBufferInfo::kNameSize - 1 && src[n] != '\0'; ++n) dst[n] = src[n];
  dst[n] = '\0';
}

} // namespace

LMRegionData::LMRegionData() = default;

LMRegionData::~LMRegionData() {
  freeStores();
  freeDataBlocks();
}

void *LMRegionData::operator new(size_t size) {
  // alignedAlloc reports failure with a null pointer, which this form of operator new may not
  // return, hence the exception.
  if (void *p = alignedAlloc(size)) return p;
  throw std::bad_alloc();
}

void LMRegionData::operator delete(void *p) { alignedFree(p); }

PluginInterface *LMRegionData::newInterface(uint64_t id) {
  if (id == EXT_PIXEL_BUFFER_INTERFACE) return static_cast<PixelBufferInterface *>(this);
  return nullptr;
}

// ---- fragment pools ----

unsigned char *LMRegionData::takeDataRecord() {
  // recordSize stays 0 until prepareStores has run; fragments made before that carry no data
  // record.
  if (recordSize <= 0) return nullptr;
  if (freeRecords) {
    unsigned char *r = freeRecords;
    // A free record begins with the link to the next one. It is copied bytewise because recordSize
    // is a plain sum of channel sizes, so a record need not be aligned for a pointer.
    std::memcpy(&freeRecords, r, sizeof freeRecords);
    return r;
  }
  // After a reset the blocks are served again from the first one before any
  // new block is made, so repeated passes do not grow the pool.
  while (dataCursor && dataCursor->used == kDataRecordsPerBlock) dataCursor = dataCursor->next;
  if (!dataCursor) {
    void *mem = std::malloc(sizeof(DataBlock) + size_t(recordSize) * kDataRecordsPerBlock);
    if (!mem) return nullptr;
    DataBlock *b = static_cast<DataBlock *>(mem);
    b->next = nullptr;
    b->used = 0;
    // New blocks go to the end of the list, so after a reset the cursor meets them in the order
    // they were made.
    DataBlock **tail = &dataBlocks;
    while (*tail) tail = &(*tail)->next;
    *tail = b;
    dataCursor = b;
  }
  return dataCursor->record(dataCursor->used++, recordSize);
}

// Data pointers handed out earlier are invalid after this, so fragments made before a call to
// prepareStores must not be used or deleted after it.
void LMRegionData::freeDataBlocks() {
  for (DataBlock *b = dataBlocks; b;) {
    DataBlock *n = b->next;
    std::free(b);
    b = n;
  }
  dataBlocks = dataCursor = nullptr;
  freeRecords = nullptr;
}

// Keeps the memory and makes all records available again. The free list has to be dropped here:
// its records lie in these same blocks and would otherwise be handed out twice.
void LMRegionData::resetDataPool() {
  for (DataBlock *b = dataBlocks; b; b = b->next) b->used = 0;
  dataCursor = dataBlocks;
  freeRecords = nullptr;
}

// Takes a fragment from the free list first, then from those left in the rewound pool, and appends
// a new one last. The result is null when appending throws; a fragment whose data record could not
// be allocated is still returned, with null data.
Fragment *LMRegionData::newFragment() {
  LMFragment *f = nullptr;
  if (freeFragments) {
    f = freeFragments;
    freeFragments = f->nextFree;
  } else {
    if (reusingPool) {
      f = fragmentPool.next();
      // Once the pool has no old fragment left, later calls go straight to append until
      // resetFragments rewinds it again.
      reusingPool = f != nullptr;
    }
    if (!f) {
      try {
        f = fragmentPool.append();
      } catch (...) {
        return nullptr;
      }
    }
  }
  ++inUse;
  f->nextFree = nullptr;
  f->next = nullptr;
  f->tag = 0;
  f->data = takeDataRecord();
  f->owner = this;
  f->reset(0);
  return f;
}

void LMRegionData::deleteFragment(Fragment *fragment) {
  if (!fragment) return;
  LMFragment *f = static_cast<LMFragment *>(fragment);
  if (f->data) {
    // The record becomes the new head of the free list and stores the old head in its first bytes,
    // overwriting sample data there.
    std::memcpy(f->data, &freeRecords, sizeof freeRecords);
    freeRecords = f->data;
  }
  f->data = nullptr;
  f->owner = nullptr;
  --inUse;
  f->nextFree = freeFragments;
  freeFragments = f;
}

// Takes back every fragment at once, so pointers to them must not be kept. The free list is
// cleared because the rewound pool hands out the same objects again.
void LMRegionData::resetFragments() {
  freeFragments = nullptr;
  inUse = 0;
  fragmentPool.rewind();
  reusingPool = true;
  resetDataPool();
}

// ---- region ----

void LMRegionData::getRegionInfo(RegionInfo *info) {
  if (!info) return;
  info->x0 = x0;
  info->y0 = y0;
  info->x1 = x1;
  info->y1 = y1;
  info->width = width;
  info->height = height;
}

// Only the corners are taken over; width and height are derived from them, so x0 = 10 and x1 = 74
// give 64 columns, with x1 itself outside. The stores are not resized here: prepareStores has to
// follow.
void LMRegionData::setRegionInfo(const RegionInfo *info) {
  if (!info) return;
  x0 = info->x0;
  y0 = info->y0;
  x1 = info->x1;
  y1 = info->y1;
  width = x1 - x0;
  height = y1 - y0;
}

void LMRegionData::setDifferenceChecks(int ids, int normals, int depths, float normalLimit, float depthLimit) {
  idCheck = ids;
  normalCheck = normals;
  depthCheck = depths;
  normalThreshold = normalLimit;
  depthThreshold = depthLimit;
}

// ---- channels ----

void LMRegionData::freeStore(ChannelBufferInfo &rec) {
  delete rec.store;
  rec.store = nullptr;
}

void LMRegionData::freeStores() {
  for (int i = 0; i < channels.count(); ++i) freeStore(channels[i]);
  // A count of 0 makes the next prepareStores build new stores for any region that is not empty.
  pixelCount = 0;
}

void LMRegionData::setChannelCount(int n) {
  freeStores();
  channels.setCount(std::max(n, 0), false);
  // Records inside the old capacity keep old contents: start each afresh.
  for (int i = 0; i < channels.count(); ++i) channels[i] = ChannelBufferInfo();
  totalDataSize = 0;
}

void LMRegionData::setChannel(int index, int type, int alias, const char *name) {
  if (!validChannel(index)) return;
  ChannelBufferInfo &rec = channels[index];
  freeStore(rec);
  rec.type = type;
  rec.alias = alias;
  copyName(rec.name, name);
  // Without a channel object writeRecords passes over this record, so its pixels come from
  // setBuffer or copyRectFrom instead.
  rec.channel = nullptr;
  rec.dataOffset = 0;
  rec.dataSize = 0;
  rec.flags = 0;
}

// Null entries are left out, so the channels after them get lower indices than they have in the
// list.
void LMRegionData::setChannels(RenderChannel *const *list, int count) {
  freeStores();
  channels.setCount(0, false);
  totalDataSize = 0;
  for (int i = 0; i < count; ++i)
    if (list[i]) addChannel(list[i]);
}

int LMRegionData::addChannel(RenderChannel *channel) {
  if (!channel) return -1;
  ChannelBufferInfo rec;
  rec.type = channel->getType();
  copyName(rec.name, channel->getName());
  rec.alias = channel->getAlias();
  rec.flags = channel->getFlags();
  rec.channel = channel;
  rec.dataSize = (rec.flags & channelNoFragmentData) ? 0 : channelTypeSize(rec.type);
  const int n = channels.count();
  // Channel data is packed without gaps in the order of adding: sizes 12, 0 and 4 give offsets 0,
  // 12 and 12 and a total of 16. Fragment records take up a new total only at the next
  // prepareStores.
  rec.dataOffset = n > 0 ? channels[n - 1].dataOffset + channels[n - 1].dataSize : 0;
  channels.append(rec);
  totalDataSize = rec.dataOffset + rec.dataSize;
  return n;
}

// Compares by position and with case, unlike findChannelByName. A null entry in the list matches
// whatever record stands at its index.
int LMRegionData::channelsMatch(RenderChannel *const *list, int count) {
  if (count != channels.count()) return 0;
  for (int i = 0; i < count; ++i) {
    if (!list[i]) continue;
    const char *name = list[i]->getName();
    if (std::strcmp(name ? name : "", channels[i].name) != 0) return 0;
  }
  return 1;
}

void LMRegionData::setChannelNames(RenderChannel *const *list, int count) {
  if (count != channels.count()) return;
  for (int i = 0; i < count; ++i) copyName(channels[i].name, list[i] ? list[i]->getName() : "Unknown channel");
}

// Searches from the end, so of several channels with the same name the one added last is found;
// findChannel does the same for aliases.
int LMRegionData::findChannelByName(const char *name) {
  if (!name) return -1;
  for (int i = channels.count() - 1; i >= 0; --i)
    if (equalsNoCase(channels[i].name, name)) return i;
  return -1;
}

int LMRegionData::findChannel(int alias) {
  for (int i = channels.count() - 1; i >= 0; --i)
    if (channels[i].alias == alias) return i;
  return -1;
}

int LMRegionData::getChannelInfo(int index, PixelChannelInfo *out) {
  if (!validChannel(index) || !out) return 0;
  out->type = channels[index].type;
  // The caller gets a pointer into the record, not a copy, so it holds only as long as the channel
  // list is left alone.
  out->name = channels[index].name;
  out->alias = channels[index].alias;
  return 1;
}

// Stores and their pixels remain readable. Afterwards writeRecords skips these records and
// fillDefaults clears them to zero bytes.
void LMRegionData::detachChannels() {
  for (int i = 0; i < channels.count(); ++i) channels[i].channel = nullptr;
}

// ---- stores ----

void LMRegionData::fillDefaults(ChannelBufferInfo &rec) {
  ChannelStore *s = rec.store;
  for (int b = 0; b < s->blockCount(); ++b) {
    const int n = s->pixelsInBlock(b);
    // A channel object chooses its own starting values; a record without one starts from zeros.
    if (rec.channel) rec.channel->initPixels(s->block(b), n);
    else std::memset(s->block(b), 0, size_t(n) * size_t(s->bytesPerPixel()));
  }
}

void LMRegionData::ensureChannelStore(int index) {
  if (pixelCount == 0) pixelCount = width * height;
  ChannelBufferInfo &rec = channels[index];
  if (rec.flags & channelNoStore) {
    freeStore(rec);
    return;
  }
  if (rec.store) return;
  const int size = channelTypeSize(rec.type);
  if (size == 0) return;
  // Failure to get memory is not reported: the record simply keeps a null store, which is why
  // users of the stores test for it.
  ChannelStore *s = new (std::nothrow) ChannelStore;
  if (!s) return;
  if (!s->resize(pixelCount, size)) {
    delete s;
    return;
  }
  rec.store = s;
  fillDefaults(rec);
}

void LMRegionData::prepareStores() {
  // Stores only grow. Going from 64 x 64 to 32 x 32 keeps the 4096-pixel stores with their old
  // contents, and clearChannels is needed to bring back the defaults.
  if (int64_t(pixelCount) < int64_t(width) * height) {
    freeStores();
    pixelCount = width * height;
    for (int i = channels.count() - 1; i >= 0; --i) ensureChannelStore(i);
  }
  // The channel set may have changed the record size, so blocks cut for the old size cannot be
  // reused.
  freeDataBlocks();
  int sum = 0;
  for (int i = 0; i < channels.count(); ++i) sum += channels[i].dataSize;
  // The free list keeps its link inside free records.
  recordSize = std::max<int>(sum, int(sizeof(void *)));
}

// Lets setBuffer work out the layout before it changes anything. If the stores must grow,
// prepareStores rebuilds them all and flags and type decide; otherwise the present stores stay. It
// has to agree with prepareStores and ensureChannelStore.
bool LMRegionData::storedAfterPrepare(int i, int64_t pixels) const {
  const ChannelBufferInfo &rec = channels[i];
  if (int64_t(pixelCount) < pixels) return !(rec.flags & channelNoStore) && channelTypeSize(rec.type) > 0;
  return rec.store != nullptr;
}

void LMRegionData::clearChannels() {
  for (int i = 0; i < channels.count(); ++i)
    if (channels[i].store) fillDefaults(channels[i]);
  resetFragments();
}

// ---- samples into pixels ----

void LMRegionData::writeRecords(int x, int y, Fragment *chosen, Fragment *tagged) {
  // Index of the pixel in row order from the region's corner: with x0 = 10, y0 = 20 and width 64,
  // image pixel (12, 21) gives 12 + 64 - 10 = 66.
  const int64_t i = int64_t(x) + int64_t(y - y0) * width - x0;
  const float w = chosen ? static_cast<LMFragment *>(chosen)->weight : 0.0f;
  for (int c = channels.count() - 1; c >= 0; --c) {
    ChannelBufferInfo &rec = channels[c];
    if (!rec.channel) continue;
    if (rec.store) {
      if (unsigned char *p = rec.store->pixel(i)) rec.channel->writeSample(x, y, p, chosen, tagged, w, c);
    } else if (rec.flags & channelNoStore) {
      // Channels flagged to have no store still receive the sample, with a null destination. A
      // record that merely failed to get its store is skipped.
      rec.channel->writeSample(x, y, nullptr, chosen, tagged, w, c);
    }
  }
}

int LMRegionData::putFragment(int x, int y, FragmentList *list) {
  if (!list) return 0;
  Fragment *tagged = nullptr, *chosen = nullptr;
  // Starts far below zero so that fragments with negative weights can be chosen too. On equal
  // weights the earlier fragment stays, since the comparison is strict.
  float best = -1e28f;
  for (Fragment *f = list->first; f; f = f->next) {
    const int tag = f->getTag();
    if (tag == kTaggedFragment) {
      if (!tagged) tagged = f;
    } else if (tag != kIgnoredFragment) {
      const float w = static_cast<LMFragment *>(f)->weight;
      if (w > best) {
        best = w;
        chosen = f;
      }
    }
  }
  // The first tagged fragment is required, whereas chosen may be null; writeRecords then passes a
  // weight of 0.
  if (!tagged) return 0;
  if (x < x0 || x >= x1 || y < y0 || y >= y1) return 0;
  writeRecords(x, y, chosen, tagged);
  return 1;
}

void LMRegionData::writePixel(int x, int y, Fragment *chosen, Fragment *tagged) {
  if (!tagged || x < x0 || x >= x1 || y < y0 || y >= y1) return;
  writeRecords(x, y, chosen, tagged);
}

int LMRegionData::needsMoreSamples(FragmentList *a, int, FragmentList *b, int, float w) {
  if (!a || !b) return 0;
  LMFragment *fa = static_cast<LMFragment *>(a->findOrAdd(kTaggedFragment));
  LMFragment *fb = static_cast<LMFragment *>(b->findOrAdd(kTaggedFragment));
  if (!fa || !fb) return 0;
  if (idCheck && fa->renderId != fb->renderId) return 1;
  // A zero normal means there is no direction to compare, so the test is left out unless both
  // samples have one.
  if (normalCheck && fa->normal.lengthSqr() > 0.0f && fb->normal.lengthSqr() > 0.0f) {
    double d =
        double(fa->normal.x) * fb->normal.x + double(fa->normal.y) * fb->normal.y + double(fa->normal.z) * fb->normal.z;
    // Normals more than 90 degrees apart count as perpendicular, and rounding above 1 is cut off.
    d = std::min(1.0, std::max(0.0, d));
    // Compares squares to avoid a root. With w = 1 and a threshold of 0.1, d = 0.85 gives 0.0225 >
    // 0.01 and asks for more samples, while d = 0.95 gives 0.0025 and does not.
    if (double(w) * (1.0 - d) * (1.0 - d) > double(normalThreshold) * normalThreshold) return 1;
  }
  if (depthCheck && std::fabs(fb->depth - fa->depth) > depthThreshold) return 1;
  return 0;
}

// ---- copies and marks ----

void LMRegionData::copyRectFrom(const ChannelStore *store, int index, int x, int y, int w, int h) {
  if (!store || !validChannel(index) || w <= 0 || h <= 0) return;
  ChannelStore *dst = channels[index].store;
  if (!dst || dst->bytesPerPixel() != store->bytesPerPixel()) return;
  const size_t bytes = size_t(store->bytesPerPixel());
  // The sums are made in 64 bits so that a rectangle near the end of the int range does not
  // overflow before it is clipped.
  const int ya = std::max(y, y0), yb = std::min<int64_t>(int64_t(y) + h, y1);
  const int xa = std::max(x, x0), xb = std::min<int64_t>(int64_t(x) + w, x1);
  for (int py = ya; py < yb; ++py) {
    for (int px = xa; px < xb; ++px) {
      // Source and destination have their own origins and row lengths. With x = 8 and x0 = 10,
      // copying starts at source column 2 and region column 0.
      const unsigned char *s = store->pixel(int64_t(px - x) + int64_t(py - y) * w);
      unsigned char *d = dst->pixel(int64_t(px - x0) + int64_t(py - y0) * width);
      if (s && d) std::memcpy(d, s, bytes);
    }
  }
}

// Channels are paired by index, not by name or alias; pairs with differing pixel sizes are left
// alone.
void LMRegionData::copyFrom(LMRegionData &other) {
  const int n = std::min(channels.count(), other.channels.count());
  for (int i = 0; i < n; ++i) {
    const ChannelStore *s = other.channels[i].store;
    if (s && channels[i].store && s->bytesPerPixel() == channels[i].store->bytesPerPixel())
      copyRectFrom(s, i, other.x0, other.y0, other.width, other.height);
  }
}

void LMRegionData::markRegion(int xa, int ya, int xb, int yb, int pattern) {
  // The rectangle counts from the region's corner, not in image coordinates, and is clipped to the
  // region.
  xa = std::max(xa, 0);
  ya = std::max(ya, 0);
  xb = std::min(xb, width);
  yb = std::min(yb, height);
  const int c = findChannel(kMarkAlias);
  if (pattern == 0 || xa >= xb || ya >= yb || c < 0) return;
  ChannelStore *s = channels[c].store;
  if (!s || s->bytesPerPixel() != channelTypeSize(channelColor)) return;
  for (int y = ya; y < yb; ++y) {
    for (int x = xa; x < xb; ++x) {
      unsigned char *p = s->pixel(int64_t(x) + int64_t(y) * width);
      if (!p) continue;
      Color col;
      std::memcpy(&col, p, sizeof col);
      switch (pattern) {
      case 1:
        if ((x + y) % 2 == 0) col.makeZero();
        break;
      case 2:
        if (y % 2 == 0) col.makeZero();
        break;
      case 3: col *= 0.5f; break;
      case 4:
        col.r *= 0.5f;
        col.g *= 0.5f;
        // Halves the distance to 1, so a blue of 0.2 becomes 0.6.
        col.b = 1.0f - (1.0f - col.b) * 0.5f;
        break;
      // An unknown pattern leaves at the first pixel, before anything is written back.
      default: return;
      }
      std::memcpy(p, &col, sizeof col);
    }
  }
}

} // namespace LUtils
