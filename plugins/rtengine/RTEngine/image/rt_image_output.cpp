// Reading the progressive image out to the window image or the frame buffer.
#include "plugins/rtengine/RTEngine/image/rt_image_output.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "lumo/interface_ids.h"
#include "lumo/lumo_vfb.h"
#include "lumo/region_done_callback.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/engine_services.h"
#include "lumo/vfb_rows.h"
#include "plugins/rtengine/RTEngine/image/pixel_pipe_normal.h"
#include "plugins/rtengine/RTEngine/image/pixel_pipe_tamsel1.h"

namespace LUtils {

namespace {

// The last preview level completes one sample per pixel: from there on the
// plain average shows the image.
constexpr int kLastPreviewLevel = 63;

} // namespace

// The pipe chosen from the last merged slot decides the path. With levels, a band of stored rows
// becomes a few cells that are coloured and then expanded to several rows; without, each stored
// row gives one image row.
void readOutRows(RTImageBuffer &image, PixelColorTransform *transform,
                 const std::function<void(int, const float *)> &row) {
  SubSampleStore &store = image.store;
  // Set before the size check, so the byte is 1 even when there is nothing to hand out and row is
  // never called.
  store.readOut = 1;
  const SampleEntry *entries = store.accumulation().entries;
  const int padW = store.paddedWidth(), stride = padW;
  if (!entries || padW <= 0 || image.width <= 0 || image.height <= 0) return;
  std::unique_ptr<IPixelPipe> pipe;
  if (store.lastMergedPreview() && store.lastMergedSlot() != kLastPreviewLevel)
    pipe = std::make_unique<PixelPipeTamsel1>(store.lastMergedSlot(), padW, store.paddedHeight());
  else pipe = std::make_unique<PixelPipeNormal>(image.height);
  const int bands = pipe->rowGroups();
  // Scratch reused by every band: two values of three floats per padded column for the cells, and
  // eight padded rows of RGBA for the expanded pixels.
  std::vector<float> cells(size_t(padW) * 3 * 2), pixels(size_t(padW) * 4 * 8);
  size_t offset = 0;
  if (pipe->hasLevels()) {
    for (int i = 0; i < bands; ++i) {
      const int n = pipe->convert(entries + offset, padW, stride, cells.data());
      // Colours are transformed before the expansion, once per cell instead of once per pixel. A
      // cell has no single pixel position, so 0, 0 is passed.
      for (int c = 0; c < n && transform; ++c) {
        Color v(cells[3 * c], cells[3 * c + 1], cells[3 * c + 2]);
        transform->transformInPlace(v, 0.0, 0.0);
        cells[3 * c] = v.r;
        cells[3 * c + 1] = v.g;
        cells[3 * c + 2] = v.b;
      }
      const int r = pipe->expand(cells.data(), pixels.data(), n);
      // The store is padded to whole tiles, so the last band may reach below the image. With r = 8
      // and a height of 20, band 2 starts at row 16 and hands out only 4 rows.
      const int rows = std::min(r, image.height - r * i);
      // Expanded rows lie padW pixels apart, not image.width; receivers read just the first
      // image.width pixels of each.
      for (int k = 0; k < rows; ++k) row(r * i + k, pixels.data() + size_t(k) * padW * 4);
      offset += size_t(r) * size_t(stride);
    }
    return;
  }
  for (int i = 0; i < bands; ++i) {
    // Converts image.width entries while offset advances by the padded stride, which skips the
    // padding columns at the end of each row.
    const int n = pipe->convert(entries + offset, image.width, stride, cells.data());
    for (int c = 0; c < n; ++c) {
      const Color v(cells[3 * c], cells[3 * c + 1], cells[3 * c + 2]);
      float *out = pixels.data() + 4 * c;
      if (transform) {
        // Here each cell is one pixel, so the transform gets its real position and writes the
        // output itself.
        transform->transformTo(v, double(c), double(i), out);
      } else {
        out[0] = v.r;
        out[1] = v.g;
        out[2] = v.b;
        out[3] = 1.0f;
      }
    }
    row(i, pixels.data());
    offset += size_t(stride);
  }
}

uint8_t windowByte(float v) {
  // 0.5 gives 127.5, which lround takes up to 128; 1.0 gives 255.5, clamped to 255. Keep the
  // argument order of max: with 0.0f first a NaN compares false and becomes 0, so lround never
  // sees it.
  const float scaled = std::min(255.0f, std::max(0.0f, v * 256.0f - 0.5f));
  return uint8_t(std::lround(scaled));
}

void outputToWindow(RTImageBuffer &image, PixelColorTransform *transform, std::vector<uint8_t> &rgb) {
  const int w = image.width;
  // Negative sizes count as zero. The window image is tightly packed, three bytes per pixel
  // without row padding.
  rgb.resize(size_t(std::max(w, 0)) * size_t(std::max(image.height, 0)) * 3);
  readOutRows(image, transform, [&](int y, const float *px) {
    uint8_t *out = rgb.data() + size_t(y) * size_t(w) * 3;
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) out[3 * x + c] = windowByte(px[4 * x + c]);
  });
}

void outputToFrameBufferRows(RTImageBuffer &image, PixelColorTransform *transform, FrameBufferRows &rows) {
  readOutRows(image, transform, [&](int y, const float *px) { rows.setRow(0, y, image.width, px); });
}

PixelColorTransform *sequenceColorTransform(LumoRenderer *core) {
  LumoSequenceData *sd = core ? core->getSequenceData() : nullptr;
  return sd && sd->engineServices ? sd->engineServices->colorTransform : nullptr;
}

void outputToFrameBufferPixels(RTImageBuffer &image, PixelColorTransform *transform, RegionDoneCallback &pixels) {
  readOutRows(image, transform, [&](int y, const float *px) {
    for (int x = 0; x < image.width; ++x)
      pixels.fillRect(Color(px[4 * x], px[4 * x + 1], px[4 * x + 2]), 0, x, y, x + 1, y + 1);
  });
}

FrameBufferImageOutput::FrameBufferImageOutput(LumoVFB *vfb, LumoRenderer *c) : frameBuffer(vfb), core(c) {
  if (!frameBuffer) return;
  // At most one of rows and pixels gets set: the region receiver is made only when the row
  // interface is missing. With a null frame buffer both stay null and show() fills the window
  // image alone.
  rows = static_cast<FrameBufferRows *>(frameBuffer->newInterface(EXT_IMAGE_BUFFER_SERVICE));
  if (!rows) pixels = frameBuffer->newRegionDoneCallback(1);
}

FrameBufferImageOutput::~FrameBufferImageOutput() {
  // pixels is set only after frameBuffer passed its null test, so it needs no test of its own
  // here.
  if (pixels) frameBuffer->deleteRegionDoneCallback(pixels);
}

void FrameBufferImageOutput::show(RTImageBuffer &image, bool) {
  PixelColorTransform *const transform = sequenceColorTransform(core);
  if (rows) outputToFrameBufferRows(image, transform, *rows);
  else if (pixels) outputToFrameBufferPixels(image, transform, *pixels);
  // A second pass over the store, made whichever way the frame buffer was served. The caller's
  // locks must therefore last through the whole of show().
  outputToWindow(image, transform, image.rgbImage);
}

} // namespace LUtils
