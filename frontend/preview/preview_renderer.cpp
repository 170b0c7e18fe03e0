// The preview renderer and the fragment, region and progress classes that
// carry its pixels to the collector.
#include "frontend/preview/preview_renderer.h"

#include <QCoreApplication>
#include <QThread>

#include "core/src/framebuffer/fragment_list.h"
#include "frontend/renderer/render_wait.h"
#include "lumo/color_filter.h"

namespace TmkLumoCore {

using namespace LUtils;

namespace {
// Renders an image through the core's threads and passes each pixel straight to a collector. init
// binds the collector, the region callback and the progress flags, and has to come before render,
// which otherwise returns at once. render posts the renderer as a job and waits. setupSequenceData
// hands the callback and the flags to the core. Regions made by the callback share its collector:
// putFragment sends them pixels from pooled fragments, and regionDone reports the rectangle.
constexpr int kTagPixel = -2;

float lengthSqr(const Color &c) { return c.r * c.r + c.g * c.g + c.b * c.b; }

// The clamp keeps a transparency above 1 from giving a negative opacity: (0.25, 1, 1.5) becomes
// (0.75, 0, 0).
Color opacityOf(const Color &t) {
  return Color(std::max(0.0f, 1.0f - t.r), std::max(0.0f, 1.0f - t.g), std::max(0.0f, 1.0f - t.b));
}

// A channel with a zero divisor gives 0 instead of infinity or NaN, so a colour opaque in only
// some channels can still be divided.
Color divided(const Color &a, const Color &b) {
  return Color(b.r != 0.0f ? a.r / b.r : 0.0f, b.g != 0.0f ? a.g / b.g : 0.0f, b.b != 0.0f ? a.b / b.b : 0.0f);
}

// The cast is unchecked: the list's fragments must be PreviewFragments, as PreviewOutputRegion
// makes them.
PreviewFragment *pixelFragment(FragmentList *list) {
  return list ? static_cast<PreviewFragment *>(list->findOrAdd(kTagPixel)) : nullptr;
}
} // namespace

void PreviewFragment::accumulate(Fragment *other, const Color &weight, int mode) {
  auto *o = static_cast<PreviewFragment *>(other);
  if (!o) return;
  // A nonzero mode lays the other fragment behind this one, dimmed by what still shows through,
  // and ignores the weight. Transparency changes last because both sums need its old value. With
  // colour 0.5 and transparency 0.5, adding colour 0.4 and transparency 0.5 gives colour 0.7 and
  // transparency 0.25.
  if (mode) {
    colour = colour + o->colour * transparency;
    added = added + o->added * transparency;
    transparency = transparency * o->transparency;
  } else {
    // Otherwise this is a weighted sum, transparency included, so it stays an average only when
    // the weights add up to 1.
    colour = colour + o->colour * weight;
    added = added + o->added * weight;
    transparency = transparency + o->transparency * weight;
  }
}

void PreviewFragment::scale(const Color &factor, int) {
  colour = colour * factor;
  added = added * factor;
  transparency = transparency * factor;
}

void PreviewFragment::readChannelData(int channel, void *out) {
  if (channel == 1 && out) std::memcpy(out, &colour, sizeof colour);
}

void PreviewFragment::setChannelValue(int channel, const void *value) {
  if (channel == 1 && value) std::memcpy(&colour, value, sizeof colour);
}

void PreviewFragment::getValue(int kind, void *out) {
  if (!out) return;
  if (kind == 1) std::memcpy(out, &colour, sizeof colour);
  else if (kind == 3) std::memcpy(out, &transparency, sizeof transparency);
  else if (kind == 4) std::memcpy(out, &added, sizeof added);
}

void PreviewFragment::setValue(int kind, const void *value) {
  if (!value) return;
  if (kind == 1) std::memcpy(&colour, value, sizeof colour);
  else if (kind == 3) std::memcpy(&transparency, value, sizeof transparency);
  else if (kind == 4) std::memcpy(&added, value, sizeof added);
}

void PreviewFragment::reset(int transparent) {
  colour = added = Color(0.0f);
  transparency = Color(transparent ? 1.0f : 0.0f);
}

void PreviewFragment::filter(ColorTransform *mapper, int, double a, double b) {
  if (!mapper) return;
  const Color o = opacityOf(transparency);
  // The colour is stored already multiplied by opacity, so the mapper gets it divided out and the
  // result is multiplied back. Colour 0.2 at opacity 0.5 is mapped as 0.4; a result of 0.6 is
  // stored as 0.3.
  if (lengthSqr(o) > 1e-12f) colour = mapper->apply(divided(colour, o), a, b, 0) * o;
  // The added part is weighted by transparency instead of opacity, and is mapped only when the
  // mapper asks for it.
  if (mapper->treatsAddedPart() && lengthSqr(transparency) > 1e-12f)
    added = mapper->apply(divided(added, transparency), a, b, 0) * transparency;
}

void PreviewFragment::totals(AColor *out) {
  if (!out) return;
  const Color o = opacityOf(transparency);
  out->color = colour;
  out->alpha = (o.r + o.g + o.b) / 3.0f;
}

PreviewOutputRegion::~PreviewOutputRegion() {
  while (pool_) {
    PreviewFragment *f = pool_;
    // The link is read before the delete that destroys it.
    pool_ = static_cast<PreviewFragment *>(f->next);
    delete f;
  }
}

Fragment *PreviewOutputRegion::newFragment() {
  PreviewFragment *f = pool_;
  if (f) pool_ = static_cast<PreviewFragment *>(f->next);
  else f = new PreviewFragment;
  // A pooled fragment still carries its pool link and old sample, so both are cleared before it
  // goes out.
  f->next = nullptr;
  f->reset(0);
  return f;
}

void PreviewOutputRegion::deleteFragment(Fragment *fragment) {
  if (!fragment) return;
  // The link is overwritten here, so the fragment must already be out of any list.
  fragment->next = pool_;
  pool_ = static_cast<PreviewFragment *>(fragment);
}

void PreviewOutputRegion::getRegionInfo(RegionInfo *info) {
  if (info) *info = info_;
}

void PreviewOutputRegion::setRegionInfo(const RegionInfo *info) {
  if (info) info_ = *info;
}

int PreviewOutputRegion::putFragment(int x, int y, FragmentList *list) {
  PreviewFragment *f = pixelFragment(list);
  if (!f) return 0;
  if (collector_) collector_->setPixel(x, y, f->colour + f->added);
  return 1;
}

int PreviewOutputRegion::needsMoreSamples(FragmentList *a, int countA, FragmentList *b, int countB, float weight) {
  PreviewFragment *fa = pixelFragment(a), *fb = pixelFragment(b);
  // Zero counts leave here, before the divisions below.
  if (!fa || !fb || countA == 0 || countB == 0) return 0;
  // Only the colour is compared. Sums of 2.0 and 1.2 in one channel over 4 samples each average
  // 0.5 and 0.3: the squared difference 0.04 passes at weight 1, but 0.008 at weight 0.2 does not.
  const Color d = fa->colour / float(countA) - fb->colour / float(countB);
  return lengthSqr(d) * weight > 0.01f ? 1 : 0;
}

RegionDoneCallback *PreviewRegionDoneCallback::regionDone(OutputRegion *region, int) {
  if (!region) return this;
  RegionInfo info;
  region->getRegionInfo(&info);
  updateRect(info.x0, info.y0, info.x1, info.y1);
  return this;
}

void PreviewRegionDoneCallback::fillRect(const Color &c, int, int x0, int y0, int x1, int y1) {
  if (!collector_) return;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) collector_->setPixel(x, y, c);
}

void PreviewRegionDoneCallback::updateRect(int x0, int y0, int x1, int y1) {
  if (collector_) collector_->updateRect(x0, y0, x1, y1);
}

int PreviewRenderProgressCallback::SetAbort(int value) {
  std::lock_guard<std::mutex> guard(lock_);
  abortFlag = value;
  return value;
}

void PreviewRenderProgressCallback::SetDone(int value) {
  std::lock_guard<std::mutex> guard(lock_);
  doneFlag = value;
}

void PreviewRenderer::init(PreviewOutputCollector *collector, PreviewRegionDoneCallback *regions,
                           PreviewRenderProgressCallback *progress) {
  collector_ = collector;
  regions_ = regions;
  progress_ = progress;
  if (progress_) {
    // The flags are cleared so that a progress object used before does not start out done or
    // cancelled.
    progress_->SetDone(0);
    progress_->SetAbort(0);
  }
  // A region copies the collector pointer when it is made, so this binding must come before the
  // core asks for regions.
  if (regions_) regions_->setCollector(collector_);
}

void PreviewRenderer::render() {
  if (!collector_ || !regions_ || !progress_) return;
  // The job lives on this stack and is posted by address, so the function must not return before
  // finished is set.
  RenderThread job;
  getThreadManager()->postJob(&job, this);
  QCoreApplication *app = QCoreApplication::instance();
  // Events are served only on the application's own thread; on another thread, or without an
  // application, the loop just waits.
  const bool serveQt = app && app->thread() == QThread::currentThread();
  while (!job.finished.load(std::memory_order_acquire)) {
    if (serveQt) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents();
    }
    renderWaitStep();
  }
}

void PreviewRenderer::setupSequenceData(SequenceData *sdata) {
  // The base goes first so that the two assignments below have the last word.
  AdvancedPluginRenderer::setupSequenceData(sdata);
  sdata->progress = progress_;
  sdata->imageOutput = regions_;
}

int PreviewRenderer::renderSequence() {
  const int r = AdvancedPluginRenderer::renderSequence();
  // Done is raised after the base returns, whatever its result, which is passed on unchanged.
  if (progress_) progress_->SetDone(1);
  return r;
}

} // namespace TmkLumoCore
