// The frame buffer's row interface: rows of 4-float pixels written as
// one-row regions through a region receiver of the frame buffer.
#include "lumo/vfb_rows.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "core/src/framebuffer/fragment_list.h"
#include "lumo/lumo_vfb.h"
#include "lumo/region_done_callback.h"

namespace LUtils {

namespace {
// The tag and value kinds of the pixel fragment the render loop writes.
constexpr int kTagPixel = -2;
constexpr int kKindColor = 1;
constexpr int kKindTransparency = 3;
constexpr int kKindBackground = 8;

std::mutex rowsMutex;
} // namespace

PluginInterface *LumoVFB::newInterface(uint64_t id) {
  if (id != EXT_IMAGE_BUFFER_SERVICE) return nullptr;
  std::lock_guard<std::mutex> lock(rowsMutex);
  if (!rows_) rows_ = std::make_shared<FrameBufferRows>(this);
  return rows_.get();
}

FrameBufferRows::FrameBufferRows(LumoVFB *vfb) : vfb_(vfb), receiver_(vfb->newRegionDoneCallback(1)) {}

// Destroyed with the frame buffer, after its own part is gone: the receiver
// is deleted as an object, without calling the frame buffer.
FrameBufferRows::~FrameBufferRows() { delete receiver_; }

int FrameBufferRows::setRow(int, int row, int count, const float *pixels) {
  const int width = vfb_->getWidth(), height = vfb_->getHeight();
  if (!receiver_ || !pixels || count <= 0 || row < 0 || row >= height || width <= 0) return 0;
  const int n = std::min(count, width);
  OutputRegion *region = receiver_->newOutputRegion(0);
  if (!region) return 0;
  RegionInfo info;
  info.x0 = 0;
  info.y0 = row;
  info.x1 = n;
  info.y1 = row + 1;
  info.width = n;
  info.height = 1;
  region->setRegionInfo(&info);
  std::vector<FragmentList> lists(size_t(n), FragmentList{region});
  for (int x = 0; x < n; ++x) {
    const float *p = pixels + 4 * size_t(x);
    const Color colour(p[0], p[1], p[2]), transparency(1.0f - p[3]), black(0.0f);
    if (Fragment *f = lists[size_t(x)].findOrAdd(kTagPixel)) {
      f->reset(1);
      f->setColor(colour);
      f->setValue(kKindColor, &colour);
      f->setValue(kKindTransparency, &transparency);
      f->setValue(kKindBackground, &black);
    }
    region->putFragment(x, row, &lists[size_t(x)]);
  }
  for (FragmentList &l : lists) l.release();
  receiver_->regionDone(region, 0);
  receiver_->updateRect(0, row, n, row + 1);
  receiver_->deleteOutputRegion(region, 0);
  return 1;
}

} // namespace LUtils
