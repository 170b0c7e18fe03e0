// Fixtures for the render-loop tests: a recording progress callback, plug-ins
// that log their hooks, a region receiver that records finished rectangles,
// and a set-up that renders an image of the empty scene into a frame buffer.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/include/lumo/lumo_plugin.h"
#include "core/include/lumo/lumo_vfb.h"
#include "core/include/lumo/parameter_list_desc.h"
#include "core/include/lumo/plugin_renderer.h"
#include "core/include/lumo/region_done_callback.h"
#include "core/include/lumo/render_interfaces.h"
#include "utils/messages/progress_callback.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace render_fixtures {

using namespace LUtils;

// Keeps messages; aborts once `abortAt` buckets are done (0: never).
class RecordingProgress : public ProgressCallback {
public:
  int Init() override { return 1; }
  int Done() override { return 1; }
  int SetTotal(int t) override { return total = t; }
  int GetTotal() override { return total; }
  int SetProgress(int p) override { return progress = p; }
  int GetProgress() override { return progress; }
  void SetMainTitle(const char *) override {}
  void SetProgTitle(const char *t) override { title = t; }
  int CheckForAbort() override { return abortNow || (abortAt > 0 && progress >= abortAt); }
  int GetAbort() override { return CheckForAbort(); }
  int SetAbort(int) override { return 0; }
  int DoesMessageProcessing() override { return 0; }
  int ProcessMessages() override { return 0; }
  int GetPause() override { return 0; }
  void SetPause(int) override {}
  void DumpMsg(int, int level, const char *format, ...) override {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back({level, buf});
  }
  void DisableDump() override {}
  void EnableDump() override {}
  void IncMsgIndent() override {}
  void DecMsgIndent() override {}
  void ClearException() override {}
  void SetException(int, const char *) override {}

  struct Message {
    int level;
    std::string text;
  };
  std::mutex mutex;
  std::vector<Message> messages;
  std::atomic<int> total{0}, progress{0};
  int abortAt = 0;
  bool abortNow = false;
  std::string title;
};

// Forwards to a target receiver and records the finished rectangles.
class RecordingReceiver : public RegionDoneCallback {
public:
  explicit RecordingReceiver(RegionDoneCallback *t) : target(t) {}
  void imageBegin(LumoRenderer *r) override {
    log.push_back("imageBegin");
    if (target) target->imageBegin(r);
  }
  void imageEnd(LumoRenderer *r) override {
    log.push_back("imageEnd");
    if (target) target->imageEnd(r);
  }
  OutputRegion *newOutputRegion(int w) override { return target ? target->newOutputRegion(w) : nullptr; }
  void deleteOutputRegion(OutputRegion *r, int w) override {
    if (target) target->deleteOutputRegion(r, w);
  }
  RegionDoneCallback *regionDone(OutputRegion *r, int w) override {
    RegionInfo info;
    r->getRegionInfo(&info);
    {
      std::lock_guard<std::mutex> lock(mutex);
      done.push_back(info);
    }
    if (target) target->regionDone(r, w);
    return this;
  }
  RegionDoneCallback *target;
  std::mutex mutex;
  std::vector<RegionInfo> done;
  std::vector<std::string> log;
};

// A plug-in type whose instances log their hooks as "<name>.<hook>"; with
// settings on, it also answers the render-settings interface; `throwIn` names
// a hook that throws the allocator's kind of failure, a C string.
struct HookLog {
  std::mutex mutex;
  std::vector<std::string> lines;
  void add(const std::string &s) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(s);
  }
};

class LoggingPlugin : public LumoPlugin, public RenderSettingsInterface {
public:
  LoggingPlugin(LumoPluginDesc *d, HookLog *log, std::string name, bool settings, std::string throwIn)
      : LumoPlugin(d), log_(log), name_(std::move(name)), settings_(settings), throwIn_(std::move(throwIn)) {}
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
  PluginInterface *newInterface(uint64_t id) override {
    if (settings_ && id == EXT_RENDER_SETTINGS) return static_cast<RenderSettingsInterface *>(this);
    return LumoPlugin::newInterface(id);
  }
  void renderBegin(LumoRenderer *) override { hook("renderBegin"); }
  void renderEnd(LumoRenderer *) override { hook("renderEnd"); }
  void frameBegin(LumoRenderer *r) override {
    LumoPluginInterface::frameBegin(r);
    hook("frameBegin");
  }
  void frameEnd(LumoRenderer *) override { hook("frameEnd"); }
  void setupSequenceData(LumoSequenceData *) override { hook("setupSequenceData"); }
  void setupFrameData(LumoFrameData *) override { hook("setupFrameData"); }

private:
  void hook(const char *what) {
    const char *instance = getName();
    log_->add((instance && *instance ? std::string(instance) : name_) + "." + what);
    if (throwIn_ == what) throw "Out of memory allocating 1048576 bytes";
  }
  HookLog *log_;
  std::string name_;
  bool settings_;
  std::string throwIn_;
};

class LoggingDesc : public LumoPluginDesc {
public:
  LoggingDesc(uint64_t id, const char *type, HookLog *log, bool settings, std::string throwIn = "",
              LumoParameterListDesc *params = nullptr)
      : LumoPluginDesc(params), id_(id), type_(type), log_(log), settings_(settings), throwIn_(std::move(throwIn)) {}
  uint64_t getPluginID() override { return id_; }
  Plugin *newPlugin(PluginHost *) override {
    return new LoggingPlugin(this, log_, type_, settings_, throwIn_);
  }
  void deletePlugin(Plugin *p) override { delete p; }
  int supportsInterface(uint64_t id) override { return id == EXT_LUMO_PLUGIN; }
  const char *getName() override { return type_; }

private:
  uint64_t id_;
  const char *type_;
  HookLog *log_;
  bool settings_;
  std::string throwIn_;
};

// A renderer, a manager, sequence and frame data and a frame buffer, set up
// for a w x h image in b x b buckets on `threads` threads.
struct RenderSetup {
  PluginManager *manager = newDefaultPluginManager();
  LumoPluginRenderer renderer;
  LumoSequenceData sdata;
  LumoFrameData fdata;
  RecordingProgress progress;
  LumoVFB *vfb = newDefaultLumoVFB(nullptr, 0);
  RegionDoneCallback *vfbReceiver = vfb->newRegionDoneCallback(1);
  RecordingReceiver receiver{vfbReceiver};

  RenderSetup(int w, int h, int b, int threads) {
    renderer.init(manager);
    sdata.progress = &progress;
    sdata.imageOutput = &receiver;
    sdata.threadCount = threads;
    sdata.params.regions.xc = b;
    sdata.params.regions.yc = b;
    fdata.img_width = w;
    fdata.img_height = h;
  }
  ~RenderSetup() {
    manager->deleteAll();
    vfb->deleteRegionDoneCallback(vfbReceiver);
    deleteDefaultLumoVFB(vfb);
    deleteDefaultPluginManager(manager);
  }
  // One whole sequence of one frame; the results of the five steps.
  std::vector<int> renderOneFrame() { return renderOneFrame(renderer); }
  // The same with another renderer, set up on this manager.
  std::vector<int> renderOneFrame(LumoPluginRenderer &with) {
    std::vector<int> r;
    r.push_back(with.beginSequence(&sdata));
    r.push_back(with.beginFrame(&fdata));
    LumoImageData image;
    r.push_back(with.renderImage(&image));
    r.push_back(with.endFrame());
    r.push_back(with.endSequence());
    return r;
  }
};

} // namespace render_fixtures
