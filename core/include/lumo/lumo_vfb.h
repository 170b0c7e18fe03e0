// LumoVFB: the core's frame buffer. It keeps the rendered image per render
// channel, hands out region receivers for the render loop and saves the
// image to a file; LumoVFBNotifyCallback is what it asks its owner.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumo/image_file.h"
#include "lumo/vfb_stamp_info.h"
#include "utils/math/color.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

class LumoVFB;
class PluginInterface;
class RegionDoneCallback;

// What the frame buffer tells of one render channel it keeps.
struct VFBChannelInfo {
  int alias = 0;
  std::string name;
  int components = 0;
};

// The owner's side of a frame buffer. The operations keep this order.
class LumoVFBNotifyCallback : public PluginBase {
public:
  virtual void stopRender(LumoVFB *) {}
  // Saves through the frame buffer's own dialog-free path: nothing here.
  virtual void save(LumoVFB *) {}
  virtual void reserved7(void *) {}
  virtual void *getParentWindow() { return nullptr; }
  virtual void getStamp(LumoVFBStampInfo &info) { info = stamp; }
  virtual void setStamp(const LumoVFBStampInfo &info) { stamp = info; }
  virtual int reserved11() { return 0; }
  virtual void reserved12(void *, void *) {}
  virtual void reserved13(void *, void *) {}
  virtual int adjustFlags(int flags) { return (flags & ~0x9) | 0x6; }
  virtual bool reserved15(void *) { return false; }
  virtual void reserved16(void *) {}
  virtual void reserved17(void *) {}
  virtual bool reserved18(void *) { return true; }
  virtual int reserved19() { return 0; }

protected:
  LumoVFBStampInfo stamp;
};

// How the frame buffer saves its image: the file's sample type and tiles
// (lumo/image_file.h), and the alpha in a file of its own.
struct ImageSaveOptions {
  ImageWriteOptions file;
  // The alpha goes to separateAlphaPath(path) as a grey image in the same
  // format; the image itself is then saved without it.
  bool separateAlpha = false;
};

// "out.alpha.png" for "out.png"; a name without an extension gets ".alpha".
std::string separateAlphaPath(const std::string &path);

// The frame buffer. Region receivers may be used from every render thread
// at once; the image itself is written under the buffer's lock.
class LumoVFB {
public:
  virtual ~LumoVFB() = default;
  // mode 1: receivers copy finished regions into the image.
  virtual RegionDoneCallback *newRegionDoneCallback(int mode) = 0;
  virtual void deleteRegionDoneCallback(RegionDoneCallback *cb) = 0;
  // Without a GUI handler there is no window.
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void *getWindow() = 0;
  // False until a render region is set.
  virtual bool getRenderRegion(int &left, int &top, int &right, int &bottom) = 0;
  virtual void setRenderRegion(int left, int top, int right, int bottom) = 0;
  // Saves the image in the format of the file name's extension (any of
  // imageFormats()): float formats get the rendered values as they are, the
  // others the colour-mapped ones; with an Alpha render channel, its
  // coverage goes along. False, with a warning through the render's
  // progress callback, for an unknown format or a failed write; the target
  // is replaced only by a complete file.
  virtual bool saveImage(const char *utf8Path) = 0;
  // The same with options, the reason of a failure in error and no warning.
  // A frame buffer that has only saveImage takes no options.
  virtual bool saveImageFile(const char *utf8Path, const ImageSaveOptions &options, std::string &error);
  virtual void getStamp(LumoVFBStampInfo &info) = 0;
  virtual void setStamp(const LumoVFBStampInfo &info) = 0;
  // The image size and one pixel of the channel with that alias
  // (aliasRGBColor, aliasBackground, aliasZDepth as (d, d, d)); false outside.
  virtual int getWidth() = 0;
  virtual int getHeight() = 0;
  virtual bool getPixel(int alias, int x, int y, Color &out) = 0;
  // The render channels the last image's scene asked for (the sequence's
  // output channels and the callbacks of its output-channel record), in the
  // order they came, without the ones whose alias came before.
  virtual int getChannelCount() { return 0; }
  // Channel index's alias, name and values per pixel (1 for a depth or an
  // id, 3 for colours and vectors); false for an index out of range.
  virtual bool getChannelInfo(int /*index*/, VFBChannelInfo & /*out*/) { return false; }
  // Its pixels as rendered (linear values): width x height x components
  // floats, rows from the top. False for an index out of range.
  virtual bool getChannelPixels(int /*index*/, std::vector<float> & /*out*/) { return false; }
  // Writes channel index to a file in the format of the path's extension
  // with these options (the channel names aside), its linear values as they
  // are (integer formats clamp them to [0, 1]); false with the reason in
  // error.
  virtual bool saveChannelFile(int index, const char *utf8Path, const ImageWriteOptions &options, std::string &error);
  // EXT_IMAGE_BUFFER_SERVICE gives the row interface FrameBufferRows
  // (vfb_rows.h), owned by the frame buffer; null for other ids.
  virtual PluginInterface *newInterface(uint64_t id);

private:
  std::shared_ptr<PluginInterface> rows_;
};

LumoVFB *newDefaultLumoVFB(LumoVFBNotifyCallback *notify, int second);
void deleteDefaultLumoVFB(LumoVFB *vfb);

} // namespace LUtils
