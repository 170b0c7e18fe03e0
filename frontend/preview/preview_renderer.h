// PreviewRenderer: renders small images (material previews) straight into a
// Python-implemented collector instead of a frame buffer, with the fragment,
// region, region-done and progress classes the core renders through.
#pragma once

#include <mutex>

#include "frontend/basic/plugin_lifetime.h"
#include "frontend/renderer/advanced_plugin_renderer.h"
#include "lumo/fragment_manager.h"
#include "lumo/output_region.h"
#include "lumo/region_done_callback.h"
#include "utils/messages/progress_callback.h"

namespace TmkLumoCore {

// The sink of finished pixels and rectangles, implemented by Python code.
// The render threads call setPixel and updateRect, several at once; the
// other operations belong to the Python side's own protocol.
class PreviewOutputCollector {
public:
  virtual ~PreviewOutputCollector() = default;
  virtual void init(int width, int height) = 0;
  virtual void setAbort(int flag) = 0;
  virtual int getAbort() = 0;
  virtual void clearPixel(int x, int y) = 0;
  virtual void setPixel(int x, int y, const LUtils::Color &c) = 0;
  virtual void updateImage() = 0;
  virtual void updateRect(int x0, int y0, int x1, int y1) = 0;
};

// One sample: colour (channel 1), a second colour added on output (channel
// 4), the transparency (channel 3) and the tag.
class PreviewFragment final : public LUtils::Fragment {
public:
  int getTag() override { return tag; }
  void setTag(int t) override { tag = t; }
  void accumulate(LUtils::Fragment *other, const LUtils::Color &weight, int mode) override;
  void scale(const LUtils::Color &factor, int mode) override;
  void setColor(const LUtils::Color &c) override { colour = c; }
  void readChannelData(int channel, void *out) override;
  void setChannelValue(int channel, const void *value) override;
  void *channelData(int) override { return nullptr; }
  void getValue(int kind, void *out) override;
  void setValue(int kind, const void *value) override;
  // Colour and channel 4 to 0; transparency (1, 1, 1) when transparent,
  // else (0, 0, 0).
  void reset(int transparent) override;
  // The colour mapping, kept apart from full opacity and transparency.
  void filter(LUtils::ColorTransform *mapper, int mode, double a, double b) override;
  // The colour, and as alpha the mean opacity.
  void totals(LUtils::AColor *out) override;

  LUtils::Color colour{0.0f, 0.0f, 0.0f};
  LUtils::Color added{0.0f, 0.0f, 0.0f};
  LUtils::Color transparency{0.0f, 0.0f, 0.0f};
  int tag = 0;

  // Fragments are destroyed only by their region.
  ~PreviewFragment() = default;
};

// A rectangle of the image whose pixels go straight to the collector. Its
// pool of free fragments takes no lock: one thread uses a region at a time.
class PreviewOutputRegion : public LUtils::OutputRegion {
public:
  explicit PreviewOutputRegion(PreviewOutputCollector *collector) : collector_(collector) {}
  ~PreviewOutputRegion() override;

  LUtils::Fragment *newFragment() override;
  void deleteFragment(LUtils::Fragment *fragment) override;
  void getRegionInfo(LUtils::RegionInfo *info) override;
  void setRegionInfo(const LUtils::RegionInfo *info) override;
  // The list's tag -2 fragment (made when missing) to the collector as its
  // colour plus channel 4; nothing for a list without a manager.
  int putFragment(int x, int y, LUtils::FragmentList *list) override;
  void clearChannels() override {}
  void resetFragments() override {}
  // 1 when the per-sample averages of the two tag -2 fragments differ by
  // more than 0.1 (squared distance times weight over 0.01); 0 when either
  // list yields none.
  int needsMoreSamples(LUtils::FragmentList *a, int countA, LUtils::FragmentList *b, int countB, float weight) override;
  int64_t getBuffer(void *, int64_t) override { return 0; }
  int setBuffer(const void *, int64_t) override { return 0; }

private:
  LUtils::RegionInfo info_;
  PreviewOutputCollector *collector_;
  PreviewFragment *pool_ = nullptr;
};

class PreviewRegionDoneCallback : public LUtils::RegionDoneCallback {
public:
  LUtils::OutputRegion *newOutputRegion(int) override { return new PreviewOutputRegion(collector_); }
  void deleteOutputRegion(LUtils::OutputRegion *region, int) override { delete region; }
  LUtils::RegionDoneCallback *regionDone(LUtils::OutputRegion *region, int) override;
  // setPixel with the colour over x0 <= x < x1, y0 <= y < y1, row by row.
  void fillRect(const LUtils::Color &c, int word, int x0, int y0, int x1, int y1) override;
  void updateRect(int x0, int y0, int x1, int y1) override;
  virtual void setCollector(PreviewOutputCollector *collector) { collector_ = collector; }

private:
  PreviewOutputCollector *collector_ = nullptr;
};

// A minimal progress callback: drops every message; its abort and done flags
// are what the caller and the core share. Done is 1 until init.
class PreviewRenderProgressCallback : public LUtils::ProgressCallback {
public:
  PreviewRenderProgressCallback() = default;
  virtual ~PreviewRenderProgressCallback() = default;
  int Init() override { return 1; }
  int Done() override { return 1; }
  int SetTotal(int) override { return 0; }
  int GetTotal() override { return 0; }
  int SetProgress(int) override { return 0; }
  int GetProgress() override { return 0; }
  void SetMainTitle(const char *) override {}
  void SetProgTitle(const char *) override {}
  int CheckForAbort() override { return GetAbort(); }
  int GetAbort() override { return abortFlag; }
  int SetAbort(int value) override;
  int DoesMessageProcessing() override { return 0; }
  int ProcessMessages() override { return 0; }
  int GetPause() override { return 0; }
  void SetPause(int) override {}
  void DumpMsg(int, int, const char *, ...) override {}
  void DisableDump() override {}
  void EnableDump() override {}
  void IncMsgIndent() override {}
  void DecMsgIndent() override {}
  void ClearException() override {}
  void SetException(int, const char *) override {}
  virtual int GetDone() { return doneFlag; }
  virtual void SetDone(int value);

private:
  std::mutex lock_;
  volatile int abortFlag = 0;
  volatile int doneFlag = 1;
};

// render returns when the image is finished or cancelled, serving the
// calling thread's Qt events meanwhile; the Python caller gives up the
// interpreter lock around it so the collector can be called.
class PreviewRenderer : public AdvancedPluginRenderer, public PluginLifetime {
public:
  ~PreviewRenderer() override { invalidate(); }
  // Keeps the three (not owned), clears the flags, binds the collector. A
  // renderer missing any of them does not render.
  void init(PreviewOutputCollector *collector, PreviewRegionDoneCallback *regions,
            PreviewRenderProgressCallback *progress);
  void render() override;
  void setupSequenceData(SequenceData *sdata) override;
  int renderSequence() override;

private:
  PreviewRegionDoneCallback *regions_ = nullptr;
  PreviewOutputCollector *collector_ = nullptr;
  PreviewRenderProgressCallback *progress_ = nullptr;
};

} // namespace TmkLumoCore
