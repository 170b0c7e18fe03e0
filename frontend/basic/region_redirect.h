// Region callbacks that send finished image regions somewhere else as well:
// RedirectRegionDoneCallback forwards every operation to a target callback,
// HDCRegionDoneCallback also draws the regions' "RGB color" pixels into a
// widget of this process.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <mutex>

#include "lumo/region_done_callback.h"

namespace TmkLumoCore {

// A colour as a Windows colour word: each component c becomes
// floor(min(max(c x 256, 0), 255)) (so 1.0 gives 255 and 0.5 gives 128);
// red + green x 256 + blue x 65536.
uint32_t colorToColorRef(const LUtils::Color &c);

// Forwards each operation unchanged to target; without a target the
// operations answering a value answer 0 (regionDone the callback itself).
class RedirectRegionDoneCallback : public LUtils::RegionDoneCallback {
public:
  explicit RedirectRegionDoneCallback(LUtils::RegionDoneCallback *target) : target(target) {}
  ~RedirectRegionDoneCallback() override = default;

  void reserved5(void *a) override;
  void reserved6(void *a) override;
  void imageBegin(LUtils::LumoRenderer *r) override;
  void imageEnd(LUtils::LumoRenderer *r) override;
  void reserved9(void *a) override;
  void reserved10(void *a) override;
  LUtils::OutputRegion *newOutputRegion(int word) override;
  void deleteOutputRegion(LUtils::OutputRegion *region, int word) override;
  void reserved13(void *a, int b) override;
  LUtils::RegionDoneCallback *regionDone(LUtils::OutputRegion *region, int word) override;
  void fillRect(const LUtils::Color &c, int word, int l, int t, int r, int b) override;
  void updateRect(int x0, int y0, int x1, int y1) override;
  void reserved17(void *a, int b) override;
  void reserved18(void *a) override;
  int reserved19() override;

protected:
  LUtils::RegionDoneCallback *target;
};

// Draws into an image of the frame's size (the window's memory surface) and
// asks the widget whose native id it was given to repaint the rectangle from
// it, never waiting for the repaint. An id that names no widget of this
// process only forwards. Made and destroyed on the GUI thread; the region
// operations come from render threads, serialised by the lock.
class HDCRegionDoneCallback : public RedirectRegionDoneCallback {
public:
  HDCRegionDoneCallback(LUtils::RegionDoneCallback *target, uintptr_t windowId);
  ~HDCRegionDoneCallback() override;

  void imageBegin(LUtils::LumoRenderer *r) override;
  void imageEnd(LUtils::LumoRenderer *r) override;
  LUtils::RegionDoneCallback *regionDone(LUtils::OutputRegion *region, int word) override;
  void fillRect(const LUtils::Color &c, int word, int l, int t, int r, int b) override;
  void updateRect(int x0, int y0, int x1, int y1) override;

  // A copy of the memory surface (tests).
  QImage surface();
  bool hasWidget() const { return !widget.isNull(); }

private:
  void requestRepaint(int x0, int y0, int x1, int y1);

  class PaintFilter;
  QPointer<QWidget> widget;
  PaintFilter *filter = nullptr;
  std::mutex lock;
  QImage image;
};

} // namespace TmkLumoCore
