// RegionDoneCallback: where the render loop gets its image regions from and
// reports finished ones (a frame buffer, a preview, a window).
#pragma once

#include "lumo/output_region.h"
#include "utils/math/color.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

class LumoRenderer;

// Called by the core's render threads, several at once; implementations
// lock what they share. The operations keep this order after the five of
// PluginBase (the core calls them by slot); the defaults do nothing and
// answer 0, regionDone answers the callback itself.
class RegionDoneCallback : public PluginBase {
public:
  virtual void reserved5(void *) {}
  virtual void reserved6(void *) {}
  // Before the first bucket of an image and after its last.
  virtual void imageBegin(LumoRenderer *) {}
  virtual void imageEnd(LumoRenderer *) {}
  virtual void reserved9(void *) {}
  virtual void reserved10(void *) {}
  // A region to render into, owned by this callback until deleteOutputRegion.
  virtual OutputRegion *newOutputRegion(int) { return nullptr; }
  virtual void deleteOutputRegion(OutputRegion *, int) {}
  virtual void reserved13(void *, int) {}
  // The region's pixels are final.
  virtual RegionDoneCallback *regionDone(OutputRegion *, int) { return this; }
  virtual void fillRect(const Color &, int, int, int, int, int) {}
  // The rectangle x0, y0, x1, y1 (exclusive) changed.
  virtual void updateRect(int, int, int, int) {}
  virtual void reserved17(void *, int) {}
  virtual void reserved18(void *) {}
  virtual int reserved19() { return 0; }
};

} // namespace LUtils
