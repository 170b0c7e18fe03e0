// The forwarding region callback and the one that also draws into a widget.
#include "frontend/basic/region_redirect.h"

#include <QEvent>
#include <QMetaObject>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/src/framebuffer/lm_region_data.h"
#include "lumo/frame_data.h"
#include "lumo/renderer.h"

namespace TmkLumoCore {

using namespace LUtils;

namespace {
// Forwards region events to a target callback and keeps an image of the finished regions, from
// which a widget is painted. Drawing calls change the image under the lock, and a repaint is then
// queued to the widget's thread, where the paint filter takes its own copy under the same lock.
// imageBegin has to come before the regions, since it gives the image its size; until then their
// pixels are dropped.
constexpr int kAliasRGB = aliasRGBColor;

uint32_t component(float c) {
  // Scales by 256 and clamps to 255, so 0.5 gives 128 and 1.0 gives 255.
  const float v = std::min(std::max(c * 256.0f, 0.0f), 255.0f);
  // A NaN passes through both min and max, as its comparisons are false, and converting it to an
  // integer is undefined; it becomes 0 here.
  return uint32_t(std::floor(std::isnan(v) ? 0.0f : v));
}

QRgb toQRgb(const Color &c) {
  // The packed value holds red in its low byte while QRgb holds it higher up, so the channels are
  // taken apart and packed again.
  const uint32_t ref = colorToColorRef(c);
  return qRgb(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}
} // namespace

// Red is the low byte, then green, then blue: (1, 0.5, 0) gives 255 + 128 * 256 = 33023.
uint32_t colorToColorRef(const Color &c) { return component(c.r) + component(c.g) * 256u + component(c.b) * 65536u; }

void RedirectRegionDoneCallback::reserved5(void *a) {
  if (target) target->reserved5(a);
}
void RedirectRegionDoneCallback::reserved6(void *a) {
  if (target) target->reserved6(a);
}
void RedirectRegionDoneCallback::imageBegin(LumoRenderer *r) {
  if (target) target->imageBegin(r);
}
void RedirectRegionDoneCallback::imageEnd(LumoRenderer *r) {
  if (target) target->imageEnd(r);
}
void RedirectRegionDoneCallback::reserved9(void *a) {
  if (target) target->reserved9(a);
}
void RedirectRegionDoneCallback::reserved10(void *a) {
  if (target) target->reserved10(a);
}
OutputRegion *RedirectRegionDoneCallback::newOutputRegion(int word) {
  return target ? target->newOutputRegion(word) : nullptr;
}
void RedirectRegionDoneCallback::deleteOutputRegion(OutputRegion *region, int word) {
  if (target) target->deleteOutputRegion(region, word);
}
void RedirectRegionDoneCallback::reserved13(void *a, int b) {
  if (target) target->reserved13(a, b);
}
RegionDoneCallback *RedirectRegionDoneCallback::regionDone(OutputRegion *region, int word) {
  // Without a target this object answers for itself; otherwise the caller gets the target's
  // answer.
  return target ? target->regionDone(region, word) : this;
}
void RedirectRegionDoneCallback::fillRect(const Color &c, int word, int l, int t, int r, int b) {
  if (target) target->fillRect(c, word, l, t, r, b);
}
void RedirectRegionDoneCallback::updateRect(int x0, int y0, int x1, int y1) {
  if (target) target->updateRect(x0, y0, x1, y1);
}
void RedirectRegionDoneCallback::reserved17(void *a, int b) {
  if (target) target->reserved17(a, b);
}
void RedirectRegionDoneCallback::reserved18(void *a) {
  if (target) target->reserved18(a);
}
int RedirectRegionDoneCallback::reserved19() { return target ? target->reserved19() : 0; }

// Paints the widget from the memory surface.
class HDCRegionDoneCallback::PaintFilter : public QObject {
public:
  // Keeps a plain pointer to the owner, whose destructor takes the filter off the widget and
  // deletes it.
  explicit PaintFilter(HDCRegionDoneCallback *owner) : owner_(owner) {}
  bool eventFilter(QObject *watched, QEvent *e) override {
    if (e->type() != QEvent::Paint) return false;
    QWidget *w = qobject_cast<QWidget *>(watched);
    if (!w) return false;
    // Painting from a copy keeps the lock free while the widget is drawn.
    const QImage copy = owner_->surface();
    QPainter painter(w);
    painter.fillRect(w->rect(), Qt::black);
    painter.drawImage(0, 0, copy);
    // True ends the event here; the widget's own paint handler would otherwise draw over the
    // picture.
    return true;
  }

private:
  HDCRegionDoneCallback *owner_;
};

// Needs the GUI thread, as it looks up a widget and installs a filter on it. With a zero or
// unknown window id no filter is made and the object only forwards.
HDCRegionDoneCallback::HDCRegionDoneCallback(RegionDoneCallback *target, uintptr_t windowId)
    : RedirectRegionDoneCallback(target) {
  QWidget *w = windowId ? QWidget::find(WId(windowId)) : nullptr;
  if (w) {
    widget = w;
    filter = new PaintFilter(this);
    w->installEventFilter(filter);
  }
}

HDCRegionDoneCallback::~HDCRegionDoneCallback() {
  if (widget) widget->removeEventFilter(filter);
  delete filter;
}

QImage HDCRegionDoneCallback::surface() {
  std::lock_guard<std::mutex> guard(lock);
  // A deep copy, so the caller shares no pixels with the image that later regions write to.
  return image.copy();
}

void HDCRegionDoneCallback::requestRepaint(int x0, int y0, int x1, int y1) {
  if (widget.isNull()) return;
  QPointer<QWidget> w = widget;
  // The far edges are exclusive: x from 32 to 64 gives a width of 32, and reversed corners give an
  // empty rectangle.
  const QRect rect(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
  // Widgets may only be touched on their own thread, so the update is queued there. The widget can
  // be destroyed before the call runs, hence the second check inside the lambda.
  QMetaObject::invokeMethod(
      w.data(),
      [w, rect] {
        if (w) w->update(rect);
      },
      Qt::QueuedConnection);
}

void HDCRegionDoneCallback::imageBegin(LumoRenderer *r) {
  RedirectRegionDoneCallback::imageBegin(r);
  if (widget.isNull()) return;
  LumoFrameData *fd = r ? r->getFrameData() : nullptr;
  // Without a renderer or frame data the size is 0 by 0, which makes a null image that later
  // drawing skips.
  const int w = fd ? std::max(0, fd->img_width) : 0, h = fd ? std::max(0, fd->img_height) : 0;
  std::lock_guard<std::mutex> guard(lock);
  image = QImage(w, h, QImage::Format_RGB32);
  image.fill(Qt::black);
}

void HDCRegionDoneCallback::imageEnd(LumoRenderer *r) {
  RedirectRegionDoneCallback::imageEnd(r);
  // The surface stays until the next image so the widget keeps its picture.
}

RegionDoneCallback *HDCRegionDoneCallback::regionDone(OutputRegion *region, int word) {
  // The target sees the region first, and its answer is returned on every path below, whether or
  // not anything is drawn.
  RegionDoneCallback *answer = RedirectRegionDoneCallback::regionDone(region, word);
  if (!region || widget.isNull()) return answer;
  auto *data = dynamic_cast<LMRegionData *>(region);
  if (!data) return answer;
  RegionInfo info;
  region->getRegionInfo(&info);
  const int width = info.x1 - info.x0;
  {
    std::lock_guard<std::mutex> guard(lock);
    const int index = data->findChannel(kAliasRGB);
    ChannelBufferInfo *rec = index >= 0 ? data->channelRecord(index) : nullptr;
    if (!rec || !rec->store) return answer;
    for (int y = info.y0; y < info.y1; ++y)
      for (int x = info.x0; x < info.x1; ++x) {
        // The store is indexed from the region's own corner, row by row. In a region starting at
        // (64, 32) with width 32, pixel (66, 33) has index 1 * 32 + 2 = 34.
        const unsigned char *p = rec->store->pixel(int64_t(y - info.y0) * width + (x - info.x0));
        // A region may reach past the image, where setPixel is not valid; such pixels are left out
        // one by one.
        if (!p || x < 0 || y < 0 || x >= image.width() || y >= image.height()) continue;
        Color c;
        // Copying the bytes reads the three floats without relying on the alignment of p.
        std::memcpy(&c, p, sizeof(float) * 3);
        image.setPixel(x, y, toQRgb(c));
      }
  }
  requestRepaint(info.x0, info.y0, info.x1, info.y1);
  return answer;
}

void HDCRegionDoneCallback::fillRect(const Color &c, int word, int l, int t, int r, int b) {
  RedirectRegionDoneCallback::fillRect(c, word, l, t, r, b);
  if (widget.isNull()) return;
  std::lock_guard<std::mutex> guard(lock);
  // A painter cannot be opened on a null image, which is what there is before the first
  // imageBegin.
  if (image.isNull()) return;
  QPainter painter(&image);
  // The right and bottom edges are exclusive: l = 10 and r = 20 fill columns 10 to 19.
  painter.fillRect(QRect(l, t, std::max(0, r - l), std::max(0, b - t)), QColor(toQRgb(c)));
}

void HDCRegionDoneCallback::updateRect(int x0, int y0, int x1, int y1) {
  RedirectRegionDoneCallback::updateRect(x0, y0, x1, y1);
  requestRepaint(x0, y0, x1, y1);
}

} // namespace TmkLumoCore
