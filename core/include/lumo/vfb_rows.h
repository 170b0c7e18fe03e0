// FrameBufferRows: the frame buffer's interface EXT_IMAGE_BUFFER_SERVICE,
// through which an engine that keeps its own image writes it row by row.
#pragma once

#include "lumo/interface_ids.h"
#include "utils/plugin/plugin_interface.h"

namespace LUtils {

class LumoVFB;
class RegionDoneCallback;

// Rows go through one of the frame buffer's own region receivers, so they
// take the way of rendered regions (channels, colour mapping). Any thread,
// one row at a time. Reports no name; setRow follows the five operations of
// PluginInterface.
class FrameBufferRows : public PluginInterface {
public:
  explicit FrameBufferRows(LumoVFB *vfb);
  ~FrameBufferRows() override;
  FrameBufferRows(const FrameBufferRows &) = delete;
  FrameBufferRows &operator=(const FrameBufferRows &) = delete;
  uint64_t getInterfaceID() override { return EXT_IMAGE_BUFFER_SERVICE; }
  PluginBase *getPlugin() override { return nullptr; }
  const char *getInterfaceName() override { return nullptr; }
  // count pixels of image row `row` from x 0, four floats each (r, g, b,
  // alpha); the part outside the image is dropped. 1 when written, else 0.
  virtual int setRow(int reserved, int row, int count, const float *pixels);

private:
  LumoVFB *vfb_;
  RegionDoneCallback *receiver_;
};

} // namespace LUtils
