// Fixtures for the tests that render through the core: a recording progress
// callback, plug-ins that log their hooks, a region receiver that records
// finished rectangles, and a set-up that renders an image of the empty scene
// into a frame buffer. Compiled once, in lumo_test_support.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lumo/lumo_plugin.h"
#include "lumo/lumo_vfb.h"
#include "lumo/parameter_list_desc.h"
#include "lumo/plugin_renderer.h"
#include "lumo/region_done_callback.h"
#include "lumo/render_interfaces.h"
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
  void DumpMsg(int, int level, const char *format, ...) override;
  // Waits at most timeoutMs for n messages of `level`; how many came.
  int waitForLevel(int level, int n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex);
    auto count = [&] {
      int k = 0;
      for (const Message &m : messages) k += m.level == level;
      return k;
    };
    arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return count() >= n; });
    return count();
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
  std::condition_variable arrived;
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
  void imageBegin(LumoRenderer *r) override;
  void imageEnd(LumoRenderer *r) override;
  OutputRegion *newOutputRegion(int w) override;
  void deleteOutputRegion(OutputRegion *r, int w) override;
  RegionDoneCallback *regionDone(OutputRegion *r, int w) override;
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
  void add(const std::string &s);
};

class LoggingPlugin : public LumoPlugin, public RenderSettingsInterface {
public:
  LoggingPlugin(LumoPluginDesc *d, HookLog *log, std::string name, bool settings, std::string throwIn);
  PluginBase *getPlugin() override { return static_cast<LumoPlugin *>(this); }
  PluginInterface *newInterface(uint64_t id) override;
  void renderBegin(LumoRenderer *) override;
  void renderEnd(LumoRenderer *) override;
  void frameBegin(LumoRenderer *r) override;
  void frameEnd(LumoRenderer *) override;
  void setupSequenceData(LumoSequenceData *) override;
  void setupFrameData(LumoFrameData *) override;

private:
  void hook(const char *what);
  HookLog *log_;
  std::string name_;
  bool settings_;
  std::string throwIn_;
};

class LoggingDesc : public LumoPluginDesc {
public:
  LoggingDesc(uint64_t id, const char *type, HookLog *log, bool settings, std::string throwIn = "",
              LumoParameterListDesc *params = nullptr);
  uint64_t getPluginID() override { return id_; }
  Plugin *newPlugin(PluginHost *) override;
  void deletePlugin(Plugin *p) override;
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

  RenderSetup(int w, int h, int b, int threads);
  ~RenderSetup();
  // One whole sequence of one frame; the results of the five steps.
  std::vector<int> renderOneFrame() { return renderOneFrame(renderer); }
  // The same with another renderer, set up on this manager.
  std::vector<int> renderOneFrame(LumoPluginRenderer &with);
};

} // namespace render_fixtures
