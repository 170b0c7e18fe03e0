// The default frame buffer: an image per channel (RGB color, Background,
// ZDepth), region receivers that render into LMRegionData and copy finished
// regions into the image, and saving it in any of the image formats.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/src/framebuffer/channel_store.h"
#include "core/src/framebuffer/color_mapper.h"
#include "core/src/framebuffer/lm_region_data.h"
#include "core/src/framebuffer/vfb_window.h"
#include "core/src/imageio/sample_quantize.h"
#include "lumo/frame_data.h"
#include "lumo/image_file.h"
#include "lumo/lumo_vfb.h"
#include "lumo/plugin_renderer.h"
#include "lumo/region_channel_callback.h"
#include "lumo/region_done_callback.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "utils/memory/allocation_failure.h"
#include "utils/memory/memory_ceiling.h"
#include "utils/messages/progress_callback.h"

namespace LUtils {

namespace {

// Keeps the rendered picture in memory, one buffer per channel alias, and moves pixels from render
// regions to the window and to image files. A receiver's imageBegin leads to beginImage, which
// settles the colour mapper, the region channels and the buffers; regions made afterwards carry
// those channels. A finished region comes back through regionDone, is copied into the buffers and
// then shown from them. The buffers hold unmapped values: the colour mapping is applied when
// pixels go to the window or to a file without float samples. One mutex guards the buffers while
// pixels are copied in or read out.
constexpr int kAliasRGB = aliasRGBColor;
constexpr int kAliasBackground = aliasBackground;
constexpr int kAliasZDepth = aliasZDepth;
constexpr int kAliasAlpha = aliasAlpha;

// A frame-buffer channel: writes the pixel's tagged sample value of one kind.
class VFBChannel : public RenderChannel {
public:
  VFBChannel(int type, int alias, const char *name, int kind) : type_(type), alias_(alias), name_(name), kind_(kind) {}
  virtual ~VFBChannel() = default;
  int getType() override { return type_; }
  int getAlias() override { return alias_; }
  const char *getName() override { return name_; }
  // The value is fetched from the tagged sample by kind in writeSample, so the channel needs no
  // part in a fragment's data record.
  int getFlags() override { return channelNoFragmentData; }
  void initPixels(void *block, int count) override {
    std::memset(block, 0, size_t(count) * size_t(channelTypeSize(type_)));
  }
  void writeSample(int, int, void *pixel, Fragment *, Fragment *tagged, float, int) override {
    // Without a tagged sample the pixel keeps what it held, which is zero after initPixels.
    if (!pixel || !tagged) return;
    if (type_ == channelFloat) {
      // Starts at zero so that a defined value is stored even if getValue writes nothing.
      float d = 0.0f;
      tagged->getValue(kind_, &d);
      std::memcpy(pixel, &d, 4);
    } else {
      float c[3] = {0, 0, 0};
      tagged->getValue(kind_, c);
      std::memcpy(pixel, c, 12);
    }
  }

private:
  int type_, alias_;
  const char *name_;
  int kind_;
};

// A region that sizes its stores once its rectangle is known.
class VFBRegion : public LMRegionData {
public:
  void setRegionInfo(const RegionInfo *info) override {
    LMRegionData::setRegionInfo(info);
    prepareStores();
  }
};

class DefaultVFB;

class VFBReceiver : public RegionDoneCallback {
public:
  VFBReceiver(DefaultVFB *vfb, int mode) : vfb_(vfb), mode_(mode) {}
  void imageBegin(LumoRenderer *renderer) override;
  OutputRegion *newOutputRegion(int) override;
  // The cast holds because newOutputRegion makes VFBRegion objects; a region of another class must
  // not be passed in.
  void deleteOutputRegion(OutputRegion *region, int) override { delete static_cast<VFBRegion *>(region); }
  RegionDoneCallback *regionDone(OutputRegion *region, int) override;
  // Engines that write pixels themselves: the colour into the rectangle
  // (x1, y1 exclusive), then shown when the rectangle is updated.
  void fillRect(const Color &c, int, int x0, int y0, int x1, int y1) override;
  void updateRect(int x0, int y0, int x1, int y1) override;

private:
  DefaultVFB *vfb_;
  // With 0 the receiver still begins images and hands out regions, but fillRect, updateRect and
  // regionDone leave the image and the window alone.
  int mode_;
};

class DefaultVFB : public LumoVFB {
public:
  explicit DefaultVFB(LumoVFBNotifyCallback *notify)
      : notify_(notify), window_(std::make_unique<VFBWindow>(this, notify)) {}

  RegionDoneCallback *newRegionDoneCallback(int mode) override { return new VFBReceiver(this, mode); }
  void deleteRegionDoneCallback(RegionDoneCallback *cb) override { delete cb; }
  void followWindowSize() { window_->followSize(); }

  // The window made now shows what the image already holds.
  void show() override {
    window_->show();
    window_->followSize();
    // The huge bounds mean the whole image: showRegion cuts them to the real size under the lock,
    // so the size need not be read here.
    showRect(0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  }
  void hide() override { window_->hide(); }
  void *getWindow() override { return window_->window(); }
  bool getRenderRegion(int &l, int &t, int &r, int &b) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hasRegion_) return false;
    l = region_[0], t = region_[1], r = region_[2], b = region_[3];
    return true;
  }
  void setRenderRegion(int l, int t, int r, int b) override {
    std::lock_guard<std::mutex> lock(mutex_);
    region_[0] = l, region_[1] = t, region_[2] = r, region_[3] = b;
    hasRegion_ = true;
  }
  void getStamp(LumoVFBStampInfo &info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    info = stamp_;
  }
  void setStamp(const LumoVFBStampInfo &info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    stamp_ = info;
  }
  int getWidth() override { return width_; }
  int getHeight() override { return height_; }
  // Gives the stored value without colour mapping, with depth spread over all three components.
  // Rows follow one another, so x = 3, y = 2 in an image 10 wide is element 23. Outside the image
  // or for an alias without a buffer it returns false and leaves out alone.
  bool getPixel(int alias, int x, int y, Color &out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const size_t i = size_t(y) * size_t(width_) + size_t(x);
    if (alias == kAliasRGB) out = rgb_[i];
    else if (alias == kAliasBackground) out = background_[i];
    else if (alias == kAliasZDepth) out = Color(depth_[i]);
    else if (extra_.count(alias)) out = extra_.at(alias)[i];
    else return false;
    return true;
  }

  bool saveImage(const char *utf8Path) override {
    std::string error;
    if (saveImageFile(utf8Path, ImageSaveOptions(), error)) return true;
    warn("Cannot save \"%s\": %s", utf8Path ? utf8Path : "", error.c_str());
    return false;
  }

  bool saveImageFile(const char *utf8Path, const ImageSaveOptions &options, std::string &error) override {
    const std::string path = utf8Path ? utf8Path : "";
    const std::string alphaPath = separateAlphaPath(path);
    // Both paths are checked before any pixel is copied, so a refused alpha name cannot leave a
    // picture written without its alpha file.
    if (!canWriteImageFile(path, options.file, error)) return false;
    // The pointer is used without a test, which relies on canWriteImageFile having refused a path
    // with no known format.
    const ImageFormat &format = *imageFormatForPath(path);
    ImageWriteOptions alphaOptions = options.file;
    alphaOptions.channelNames.clear();
    if (options.separateAlpha && !canWriteImageFile(alphaPath, alphaOptions, error)) {
      error = "the alpha file \"" + alphaPath + "\": " + error;
      return false;
    }
    // Float files hold the rendered values; the others what the window
    // shows, through the colour mapping. Coverage is not a colour: it goes
    // as it is.
    const bool mapped = !isFloatSampleType(resolvedSampleType(format, options.file.sampleType));
    std::vector<float> pixels, alpha;
    int w, h, n;
    std::string why;
    // The pixels are copied under the lock and written to disk after it is released, so render
    // threads wait for the copy but not for the file. w, h and n are set inside the copy and may
    // be read only once it has succeeded.
    const bool had = withinMemory(
        [&] {
          std::lock_guard<std::mutex> lock(mutex_);
          w = width_, h = height_;
          const auto found = extra_.find(kAliasAlpha);
          const std::vector<Color> *a = found != extra_.end() ? &found->second : nullptr;
          // Alpha joins the picture as a fourth component only when the channel exists and no
          // separate file is wanted. Pixel 2 then starts at float 8 instead of 6.
          n = a && !options.separateAlpha ? 4 : 3;
          pixels.resize(rgb_.size() * size_t(n));
          for (size_t i = 0; i < rgb_.size(); ++i) {
            const Color c = mapped ? mapper_.map(rgb_[i]) : rgb_[i];
            float *px = &pixels[size_t(n) * i];
            px[0] = c.r, px[1] = c.g, px[2] = c.b;
            // An extra channel is stored as colours; readChannelPixel puts a float into all three
            // components, so red alone carries the alpha.
            if (n == 4) px[3] = (*a)[i].r;
          }
          if (a && options.separateAlpha) {
            alpha.resize(a->size());
            for (size_t i = 0; i < a->size(); ++i) alpha[i] = (*a)[i].r;
          }
        },
        &why);
    if (!had) {
      error = why + " to save the image";
      return false;
    }
    if (w <= 0 || h <= 0) {
      error = "no image to save";
      return false;
    }
    if (!writeImageFile(path, ImageBufferView{pixels.data(), w, h, n}, options.file, error)) return false;
    if (!options.separateAlpha) return true;
    // The picture itself is already on disk here; the false result reports the absent alpha.
    if (alpha.empty()) {
      error = "the render has no Alpha channel for the alpha file \"" + alphaPath + "\"";
      return false;
    }
    if (!writeImageFile(alphaPath, ImageBufferView{alpha.data(), w, h, 1}, alphaOptions, error)) {
      error = "the alpha file \"" + alphaPath + "\": " + error;
      return false;
    }
    return true;
  }

  int getChannelCount() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(requested_.size());
  }
  bool getChannelInfo(int index, VFBChannelInfo &out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || index >= int(requested_.size())) return false;
    out = requested_[size_t(index)];
    return true;
  }
  bool getChannelPixels(int index, std::vector<float> &out) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return channelPixels(index, out);
  }
  // Writes the stored values of one requested channel. The colour mapper is not applied here,
  // whichever format the path selects.
  bool saveChannelFile(int index, const char *utf8Path, const ImageWriteOptions &options, std::string &error) override {
    const std::string path = utf8Path ? utf8Path : "";
    ImageWriteOptions plain = options;
    plain.channelNames.clear();
    if (!canWriteImageFile(path, plain, error)) return false;
    std::vector<float> pixels;
    int w = 0, h = 0, n = 0;
    bool known = false;
    std::string why;
    const bool had = withinMemory(
        [&] {
          std::lock_guard<std::mutex> lock(mutex_);
          // Whether the index is known is kept apart from whether memory sufficed, so each failure
          // gets its own message. The size and component count are read under the same lock as the
          // pixels, because beginImage may replace them all.
          known = channelPixels(index, pixels);
          w = width_, h = height_;
          if (known) n = requested_[size_t(index)].components;
        },
        &why);
    if (!had) {
      error = why + " to save the render channel";
      return false;
    }
    if (!known) {
      error = "the frame buffer has no render channel " + std::to_string(index);
      return false;
    }
    if (w <= 0 || h <= 0) {
      error = "no image to save";
      return false;
    }
    return writeImageFile(path, ImageBufferView{pixels.data(), w, h, n}, plain, error);
  }

  // Prepares everything the regions of the next image depend on, so it has to run before any of
  // them is made. A null renderer is accepted and gives the identity mapper, the three built-in
  // channels and an image of size 0 x 0.
  void beginImage(LumoRenderer *renderer) {
    LumoFrameData *fd = renderer ? renderer->getFrameData() : nullptr;
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    progress_ = sd ? sd->progress : nullptr;
    mapper_ = sd ? ColorMapper(sd->params.color_mapping, fd ? fd->dark_mult : 1.0f, fd ? fd->bright_mult : 1.0f)
                 : ColorMapper();
    // The region channels: the buffer's own, then the sequence's output
    // channels, then one per callback of the output-channel record; a channel
    // whose alias is already taken is left out. The first float callback of
    // the depth alias fills the buffer's depth image in place of its own
    // depth channel (the raw depth), so the image holds the mapped depth.
    channelList_.assign({&rgbChannel_, &bgChannel_, &depthChannel_});
    std::map<int, std::vector<Color>> extra;
    std::vector<VFBChannelInfo> requested;
    bool ownDepth = true;
    // The channels the scene asked for, each alias once.
    auto ask = [&](RenderChannel *ch) {
      const int alias = ch->getAlias();
      // The first channel with an alias supplies the listed name and component count; later ones
      // are ignored.
      for (const VFBChannelInfo &r : requested)
        if (r.alias == alias) return;
      const int type = ch->getType();
      requested.push_back(
          {alias, ch->getName() ? ch->getName() : "", type == channelFloat || type == channelPacked ? 1 : 3});
    };
    auto join = [&](RenderChannel *ch) {
      const int alias = ch->getAlias();
      // Asking comes before the test for taken aliases, so a requested channel that shares a
      // built-in alias is still listed and is served from the built-in buffer.
      ask(ch);
      if (alias == kAliasRGB || alias == kAliasBackground || alias == kAliasZDepth || extra.count(alias)) return;
      channelList_.push_back(ch);
      // Creates an empty entry: the key marks the alias as taken now, and the pixels are allocated
      // below if new buffers are needed.
      extra[alias];
    };
    if (sd) {
      for (RenderChannel *ch : sd->outputChannels)
        if (ch) join(ch);
      auto *record = static_cast<SequenceDataOutputChannels *>(sd->newInterface(EXT_SDATA_OUTPUT_CHANNELS));
      for (int i = 0; record && i < record->channels.count(); ++i) {
        RegionChannelCallback *cb = record->channels[i];
        if (!cb) continue;
        if (ownDepth && cb->getAlias() == kAliasZDepth && cb->getValueType() == channelFloat) {
          // Slot 2 is where the list above put the buffer's own depth channel. Further depth
          // callbacks go through join, which adds no second region channel for that alias.
          channelList_[2] = callbackChannel(cb);
          ask(channelList_[2]);
          ownDepth = false;
        } else {
          join(callbackChannel(cb));
        }
      }
    }
    // Only the aliases are compared, which both maps hold in ascending order. The size test comes
    // first so that std::equal cannot run past the end of extra_. If size and aliases both match,
    // the present buffers stay, with their pixels.
    const bool sameChannels =
        extra.size() == extra_.size() && std::equal(extra.begin(), extra.end(), extra_.begin(),
                                                    [](const auto &a, const auto &b) { return a.first == b.first; });
    const int w = fd ? std::max(0, fd->img_width) : 0, h = fd ? std::max(0, fd->img_height) : 0;
    if (w != width_ || h != height_ || !sameChannels) {
      // The new image's buffers are had whole before the old ones go; an
      // image too large for memory fails its render and keeps the old image.
      std::vector<Color> rgb, background;
      std::vector<float> depth;
      const uint64_t ceiling = memoryCeiling();
      // Computed in double so that a huge size cannot overflow an integer. A pixel counts 2 * 12 +
      // 4 + 3 = 31 bytes plus 12 per extra channel, so 1920 x 1080 without extras comes to
      // 64,281,600 bytes. A ceiling of 0 skips the comparison.
      const double bytes =
          double(w) * double(h) * double(2 * sizeof(Color) + sizeof(float) + 3 + extra.size() * sizeof(Color));
      const bool had = (!ceiling || bytes < double(ceiling)) && withinMemory([&] {
                         const size_t n = size_t(w) * size_t(h);
                         rgb.assign(n, Color(0.0f));
                         background.assign(n, Color(0.0f));
                         depth.assign(n, 0.0f);
                         for (auto &e : extra) e.second.assign(n, Color(0.0f));
                       });
      if (!had || !window_->setSize(w, h)) {
        refuseImage(renderer, w, h);
        return;
      }
      // Everything that can fail is done by now, and swapping vectors and maps allocates nothing,
      // so the size and the buffers change together under the lock.
      width_ = w, height_ = h;
      rgb_.swap(rgb);
      background_.swap(background);
      depth_.swap(depth);
      extra_.swap(extra);
    }
    // Replaced only after a refused image has returned, so the listed channels match the buffers
    // in extra_.
    requested_.swap(requested);
    window_->setSize(width_, height_);
  }

  void fillColor(const Color &c, int x0, int y0, int x1, int y1) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The rectangle is cut to the image, so one lying partly or wholly outside is harmless to the
    // buffer's bounds.
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) rgb_[size_t(y) * size_t(width_) + size_t(x)] = c;
  }
  void showRect(int x0, int y0, int x1, int y1) {
    RegionInfo info;
    info.x0 = x0, info.y0 = y0, info.x1 = x1, info.y1 = y1;
    showRegion(info);
  }

  void copyRegion(LMRegionData *region) {
    RegionInfo info;
    region->getRegionInfo(&info);
    // The copy comes first because showRegion reads the image and not the region. Each of the two
    // takes the lock for itself.
    copyChannels(region, info);
    showRegion(info);
  }

  // The region's mapped 8-bit colours to the window (outside the lock: the
  // window repaints through the GUI thread).
  void showRegion(const RegionInfo &info) {
    if (!window_->window()) return;
    const int x0 = std::max(0, info.x0), y0 = std::max(0, info.y0);
    std::vector<uint8_t> rows;
    int x1, y1;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The image size is read under the same lock as the pixels, so a new image cannot change it
      // halfway. An empty overlap returns before anything reaches the window.
      x1 = std::min(width_, info.x1), y1 = std::min(height_, info.y1);
      if (x1 <= x0 || y1 <= y0) return;
      rows.reserve(size_t(x1 - x0) * size_t(y1 - y0) * 3);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          // Mapping comes before the reduction to 8 bits. The rows are packed without padding,
          // three bytes per pixel, in the order setPixels receives them.
          const Color c = mapper_.map(rgb_[size_t(y) * size_t(width_) + size_t(x)]);
          rows.push_back(quantize8(c.r));
          rows.push_back(quantize8(c.g));
          rows.push_back(quantize8(c.b));
        }
    }
    window_->setPixels(x0, y0, x1, y1, rows.data());
  }

  // Every render thread hands its regions in here, one at a time under the
  // lock: the destination of each channel is found once and the rows whose
  // pixels lie one after the other are copied whole.
  void copyChannels(LMRegionData *region, const RegionInfo &info) {
    static_assert(sizeof(Color) == 12, "image colours are three packed floats");
    std::lock_guard<std::mutex> lock(mutex_);
    const int xa = std::max(0, info.x0), xb = std::min(width_, info.x1);
    const int ya = std::max(0, info.y0), yb = std::min(height_, info.y1);
    if (xa >= xb || ya >= yb) return;
    // regionWidth is the full width, not the part inside the image, because the store is laid out
    // for the whole region. For a region with x from -2 to 6 and y0 = 0, row 1 starts reading at 1
    // * 8 + 2 = pixel 10.
    const int64_t n = xb - xa, regionWidth = int64_t(info.x1) - info.x0;
    for (int c = 0; c < region->getNumChannels(); ++c) {
      ChannelBufferInfo *rec = region->channelRecord(c);
      if (!rec || !rec->store) continue;
      ChannelStore &store = *rec->store;
      unsigned char *to = nullptr;
      size_t size = 0; // bytes a pixel takes in the image, 0: an extra channel's colours
      std::vector<Color> *extra = nullptr;
      if (rec->alias == kAliasRGB) to = reinterpret_cast<unsigned char *>(rgb_.data()), size = 12;
      else if (rec->alias == kAliasBackground) to = reinterpret_cast<unsigned char *>(background_.data()), size = 12;
      else if (rec->alias == kAliasZDepth) to = reinterpret_cast<unsigned char *>(depth_.data()), size = 4;
      else {
        const auto e = extra_.find(rec->alias);
        // A channel whose alias has no buffer in the current image is skipped.
        if (e == extra_.end()) continue;
        extra = &e->second;
      }
      const size_t bpp = size_t(store.bytesPerPixel());
      for (int y = ya; y < yb; ++y) {
        const int64_t first = int64_t(y - info.y0) * regionWidth + (xa - info.x0);
        const size_t i = size_t(y) * size_t(width_) + size_t(xa);
        const unsigned char *row = store.run(first, n);
        // Whole rows are copied only when a pixel takes the same number of bytes in the store and
        // in the image. Extra channels have size 0, so their rows take the loop below and are
        // converted to colours.
        if (row && size == bpp) {
          std::memcpy(to + i * size, row, size_t(n) * size);
          continue;
        }
        for (int64_t k = 0; k < n; ++k) {
          // run gives null when a row crosses from one block to the next; each pixel is then
          // looked up separately.
          const unsigned char *p = row ? row + size_t(k) * bpp : store.pixel(first + k);
          if (!p) continue;
          if (extra) (*extra)[i + size_t(k)] = readChannelPixel(rec->type, p);
          else std::memcpy(to + (i + size_t(k)) * size, p, size);
        }
      }
    }
  }

  // The region channels of the current image; set before any region is
  // handed out.
  const std::vector<RenderChannel *> &channels() const { return channelList_; }

private:
  // The region channel of a callback, made once and kept for the buffer's
  // life: regions of an earlier image may still point at it.
  RenderChannel *callbackChannel(RegionChannelCallback *cb) {
    // The subscript creates an empty entry the first time a callback is seen, which the next line
    // fills. Later images with the same callback get the same channel object.
    std::unique_ptr<RegionCallbackChannel> &ch = callbackChannels_[cb];
    if (!ch) ch = std::make_unique<RegionCallbackChannel>(cb);
    return ch.get();
  }
  // A pixel of a channel as a colour: a float becomes (v, v, v), an int its
  // value, a colour or normal its three floats, a pair (x, y, 0).
  static Color readChannelPixel(int type, const unsigned char *p) {
    if (type == channelFloat) {
      float v;
      std::memcpy(&v, p, 4);
      return Color(v);
    }
    if (type == channelColor || type == channelNormal) {
      Color c;
      std::memcpy(&c, p, 12);
      return c;
    }
    if (type == channelVec2) {
      float v[2];
      std::memcpy(v, p, 8);
      return Color(v[0], v[1], 0.0f);
    }
    int v;
    std::memcpy(&v, p, 4);
    return Color(float(v));
  }
  // Channel index's pixels into out; under the lock.
  bool channelPixels(int index, std::vector<float> &out) {
    // An index out of range returns before out is resized. On success out holds the components of
    // each pixel side by side, row after row.
    if (index < 0 || index >= int(requested_.size())) return false;
    const VFBChannelInfo &r = requested_[size_t(index)];
    const size_t n = size_t(width_) * size_t(height_);
    out.resize(n * size_t(r.components));
    if (r.alias == kAliasZDepth) {
      std::copy(depth_.begin(), depth_.end(), out.begin());
      return true;
    }
    const std::vector<Color> *image = r.alias == kAliasRGB          ? &rgb_
                                      : r.alias == kAliasBackground ? &background_
                                                                    : nullptr;
    if (!image) {
      const auto e = extra_.find(r.alias);
      if (e == extra_.end()) return false;
      image = &e->second;
    }
    for (size_t i = 0; i < n && i < image->size(); ++i)
      for (int k = 0; k < r.components; ++k) out[i * size_t(r.components) + size_t(k)] = (*image)[i][k];
    return true;
  }
  // The render of an image whose buffers cannot be had fails with the reason.
  void refuseImage(LumoRenderer *renderer, int w, int h) {
    char text[128];
    std::snprintf(text, sizeof text, "not enough memory for an image of %d x %d pixels", w, h);
    if (auto *core = dynamic_cast<LumoPluginRenderer *>(renderer)) core->fail("frame buffer", text);
    else if (progress_) progress_->msgError("frame buffer: %s", text);
  }
  void warn(const char *format, const char *a, const char *b = nullptr) {
    // The callback comes from the sequence data in beginImage, so a warning raised before the
    // first image is dropped.
    if (!progress_) return;
    // A null b selects the call with a single text, so format must then have only one placeholder.
    if (b) progress_->msgWarning(format, a, b);
    else progress_->msgWarning(format, a);
  }

  LumoVFBNotifyCallback *notify_;
  std::unique_ptr<VFBWindow> window_;
  // Not recursive: a method holding it must not call one that locks it again. This is why
  // channelPixels leaves the locking to its callers.
  std::mutex mutex_;
  int width_ = 0, height_ = 0;
  std::vector<Color> rgb_, background_;
  std::vector<float> depth_;
  // False until setRenderRegion is first called; until then getRenderRegion leaves its arguments
  // alone.
  bool hasRegion_ = false;
  int region_[4] = {0, 0, 0, 0};
  LumoVFBStampInfo stamp_;
  ProgressCallback *progress_ = nullptr;
  ColorMapper mapper_;
  std::map<int, std::vector<Color>> extra_;
  std::vector<VFBChannelInfo> requested_;
  std::map<RegionChannelCallback *, std::unique_ptr<RegionCallbackChannel>> callbackChannels_;
  VFBChannel rgbChannel_{channelColor, kAliasRGB, "RGB color", 1};
  VFBChannel bgChannel_{channelColor, kAliasBackground, "Background", 8};
  VFBChannel depthChannel_{channelFloat, kAliasZDepth, "ZDepth", 5};
  // Declared after the three channels whose addresses it takes. Their order matters, because
  // beginImage replaces the depth channel by its index. The pointers are not owned by the list.
  std::vector<RenderChannel *> channelList_{&rgbChannel_, &bgChannel_, &depthChannel_};
};

void VFBReceiver::imageBegin(LumoRenderer *renderer) {
  vfb_->beginImage(renderer);
  // Called after beginImage has released the lock and handed the window its size.
  vfb_->followWindowSize();
}

// The region gets the channel list as it stands now, so imageBegin must have run for the image.
// The caller owns the region and gives it back through deleteOutputRegion.
OutputRegion *VFBReceiver::newOutputRegion(int) {
  VFBRegion *region = new VFBRegion;
  const std::vector<RenderChannel *> &channels = vfb_->channels();
  region->setChannels(channels.data(), int(channels.size()));
  return region;
}

void VFBReceiver::fillRect(const Color &c, int, int x0, int y0, int x1, int y1) {
  if (mode_) vfb_->fillColor(c, x0, y0, x1, y1);
}

void VFBReceiver::updateRect(int x0, int y0, int x1, int y1) {
  if (mode_) vfb_->showRect(x0, y0, x1, y1);
}

// The pixels are copied before this returns, so the image keeps no pointer into the region.
RegionDoneCallback *VFBReceiver::regionDone(OutputRegion *region, int) {
  if (region && mode_) vfb_->copyRegion(static_cast<VFBRegion *>(region));
  return this;
}

} // namespace

// The fallback for frame buffers that only implement saveImage, which takes a path and nothing
// else. Options that differ from the defaults are refused instead of being dropped silently.
bool LumoVFB::saveImageFile(const char *utf8Path, const ImageSaveOptions &options, std::string &error) {
  const ImageSaveOptions plain;
  if (options.separateAlpha || options.file.tiled || options.file.sampleType != plain.file.sampleType ||
      !options.file.channelNames.empty()) {
    error = "this frame buffer saves with no options";
    return false;
  }
  if (saveImage(utf8Path)) return true;
  error = "the frame buffer's save failed";
  return false;
}

bool LumoVFB::saveChannelFile(int, const char *, const ImageWriteOptions &, std::string &error) {
  error = "this frame buffer keeps no render channels";
  return false;
}

std::string separateAlphaPath(const std::string &path) {
  const size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
  // A dot counts as the start of an extension only if the file name has at least one character
  // before it. "out/pic.exr" becomes "out/pic.alpha.exr", while "out.v2/pic" and "out/.png" just
  // get ".alpha" at the end.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash + 2) || dot == 0) return path + ".alpha";
  return path.substr(0, dot) + ".alpha" + path.substr(dot);
}

// The caller owns the buffer and ends its life with deleteDefaultLumoVFB; receivers keep a plain
// pointer to it, so they must not be used afterwards.
LumoVFB *newDefaultLumoVFB(LumoVFBNotifyCallback *notify, int) { return new DefaultVFB(notify); }
void deleteDefaultLumoVFB(LumoVFB *vfb) { delete vfb; }

} // namespace LUtils
