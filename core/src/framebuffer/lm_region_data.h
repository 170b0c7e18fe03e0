// LMRegionData: an image-output region that keeps one pixel store per render
// channel, collects the core's samples and hands its pixels out through
// PixelBufferInterface or whole as a flat buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/src/framebuffer/channel_buffer_info.h"
#include "core/src/framebuffer/fragment_list.h"
#include "core/src/framebuffer/lm_fragment.h"
#include "lumo/output_region.h"
#include "lumo/pixel_buffer_interface.h"
#include "utils/containers/table.h"
#include "utils/memory/sequence.h"
#include "utils/threads/locks.h"

namespace LUtils {

// Used by one thread at a time. Owns its stores, fragments and fragment data
// records; the render-channel objects stay the core's. Lives on a 128-byte
// boundary. Set up: setChannels (or setChannelCount and setChannel), then
// setRegionInfo and prepareStores (or setBuffer); then fragments are made,
// put into pixels and recycled with resetFragments or clearChannels.
class LMRegionData : public OutputRegion, public PixelBufferInterface {
public:
  static constexpr int kFragmentsPerBlock = 1000;
  static constexpr int kDataRecordsPerBlock = 1000;
  // Tags that putFragment and needsMoreSamples look for.
  static constexpr int kTaggedFragment = -2;
  static constexpr int kIgnoredFragment = -3;
  // Alias of the channel that markRegion changes.
  static constexpr int kMarkAlias = aliasRGBColor;
  // Alias of the alpha channel, which colour filters leave alone.
  static constexpr int kAlphaAlias = aliasAlpha;

  LMRegionData();
  ~LMRegionData() override;
  LMRegionData(const LMRegionData &) = delete;
  LMRegionData &operator=(const LMRegionData &) = delete;

  static void *operator new(size_t size);
  static void operator delete(void *p);

  // PluginBase: answers EXT_PIXEL_BUFFER_INTERFACE only.
  PluginInterface *newInterface(uint64_t id) override;
  PluginBase *getPlugin() override { return this; }

  // FragmentManager and OutputRegion.
  Fragment *newFragment() override;
  void deleteFragment(Fragment *fragment) override;
  void getRegionInfo(RegionInfo *info) override;
  void setRegionInfo(const RegionInfo *info) override;
  int putFragment(int x, int y, FragmentList *list) override;
  void clearChannels() override;
  void resetFragments() override;
  int needsMoreSamples(FragmentList *a, int countA, FragmentList *b, int countB, float weight) override;
  int64_t getBuffer(void *buffer, int64_t size) override;
  int setBuffer(const void *buffer, int64_t size) override;

  // PixelBufferInterface.
  int getWidth() override { return width; }
  int getHeight() override { return height; }
  int getPixels(int channel, int alphaChannel, const PixelRect &rect, int format, int64_t bufferSize, void *buffer,
                bool bgr, int filterCount, ColorFilter *const *filters) override;
  int getNumChannels() override { return channels.count(); }
  int getChannelInfo(int index, PixelChannelInfo *out) override;
  int findChannel(int alias) override;

  // Channel management.
  void setChannelCount(int n);
  void setChannel(int index, int type, int alias, const char *name);
  void setChannels(RenderChannel *const *list, int count);
  int addChannel(RenderChannel *channel);
  int channelsMatch(RenderChannel *const *list, int count);
  void setChannelNames(RenderChannel *const *list, int count);
  int findChannelByName(const char *name);
  void detachChannels();
  ChannelBufferInfo *channelRecord(int index) { return validChannel(index) ? channels.item(index) : nullptr; }

  // Copies the part of a w x h rectangle of pixels at image position (x, y)
  // that overlaps this region into channel index, when the pixel sizes match.
  void copyRectFrom(const ChannelStore *store, int index, int x, int y, int w, int h);
  // copyRectFrom of every channel index the two regions share.
  void copyFrom(LMRegionData &other);
  // Writes image pixel (x, y) from the given samples; nothing without tagged.
  void writePixel(int x, int y, Fragment *chosen, Fragment *tagged);
  // Changes the colours of the channel kMarkAlias inside a rectangle of
  // region pixels: 1 a checker of black, 2 black even rows, 3 half, 4 half
  // with blue towards white.
  void markRegion(int xa, int ya, int xb, int yb, int pattern);
  void freeStores();
  // Sizes every store for the region and resets the fragment data records.
  void prepareStores();

  // The sample-difference tests of needsMoreSamples.
  void setDifferenceChecks(int ids, int normals, int depths, float normalLimit, float depthLimit);

  int dataSize() const { return totalDataSize; }
  int fragmentsInUse() const { return inUse; }
  int pixelsSized() const { return pixelCount; }

private:
  friend class LMFragment;
  struct DataBlock;

  bool validChannel(int index) const { return index >= 0 && index < channels.count(); }
  void ensureChannelStore(int index);
  void fillDefaults(ChannelBufferInfo &rec);
  void freeStore(ChannelBufferInfo &rec);
  void writeRecords(int x, int y, Fragment *chosen, Fragment *tagged);
  // True when record i has pixels after prepareStores for a w x h region.
  bool storedAfterPrepare(int i, int64_t pixels) const;
  unsigned char *takeDataRecord();
  void freeDataBlocks();
  void resetDataPool();

  int pixelCount = 0;
  Table<ChannelBufferInfo> channels{100};
  int totalDataSize = 0;

  // Fragment pool. After resetFragments the fragments already in the
  // sequence are handed out again in order before new ones are appended.
  SpinCriticalSection fragmentLock;
  LMFragment *freeFragments = nullptr;
  int inUse = 0;
  Sequence<LMFragment> fragmentPool{kFragmentsPerBlock};
  bool reusingPool = false;

  // Fragment data records, in blocks; `dataCursor` is the block that serves
  // the next record.
  DataBlock *dataBlocks = nullptr;
  DataBlock *dataCursor = nullptr;
  int recordSize = 0;
  unsigned char *freeRecords = nullptr;

  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  int width = 0, height = 0;
  int idCheck = 0, normalCheck = 0, depthCheck = 0;
  float normalThreshold = 0.0f, depthThreshold = 0.0f;
};

} // namespace LUtils
