// The render fixtures' bodies.
#include "tests/support/render_fixtures.h"

#include <cstdarg>
#include <cstdio>

namespace render_fixtures {

// Formatting happens in a local buffer before the lock is taken, so threads contend only for the
// append; text beyond 1023 characters is cut. The notification wakes waitForLevel, which recounts
// under the same mutex.
void RecordingProgress::DumpMsg(int, int level, const char *format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  std::lock_guard<std::mutex> lock(mutex);
  messages.push_back({level, buf});
  arrived.notify_all();
}

void RecordingReceiver::imageBegin(LumoRenderer *r) {
  log.push_back("imageBegin");
  if (target) target->imageBegin(r);
}

void RecordingReceiver::imageEnd(LumoRenderer *r) {
  log.push_back("imageEnd");
  if (target) target->imageEnd(r);
}

// Without a target there is no region to hand out, so the result is null.
OutputRegion *RecordingReceiver::newOutputRegion(int w) { return target ? target->newOutputRegion(w) : nullptr; }

void RecordingReceiver::deleteOutputRegion(OutputRegion *r, int w) {
  if (target) target->deleteOutputRegion(r, w);
}

RegionDoneCallback *RecordingReceiver::regionDone(OutputRegion *r, int w) {
  RegionInfo info;
  // Copied before forwarding, so the record doesn't depend on what the target does with the
  // region.
  r->getRegionInfo(&info);
  {
    std::lock_guard<std::mutex> lock(mutex);
    done.push_back(info);
  }
  // The lock is already released here, so the target's work on one region doesn't hold up other
  // threads recording theirs.
  if (target) target->regionDone(r, w);
  return this;
}

void HookLog::add(const std::string &s) {
  std::lock_guard<std::mutex> lock(mutex);
  lines.push_back(s);
}

LoggingPlugin::LoggingPlugin(LumoPluginDesc *d, HookLog *log, std::string name, bool settings, std::string throwIn)
    : LumoPlugin(d), log_(log), name_(std::move(name)), settings_(settings), throwIn_(std::move(throwIn)) {}

PluginInterface *LoggingPlugin::newInterface(uint64_t id) {
  // The cast selects the RenderSettingsInterface base of this multiply inherited object, whose
  // address can differ from that of the LumoPlugin base.
  if (settings_ && id == EXT_RENDER_SETTINGS) return static_cast<RenderSettingsInterface *>(this);
  return LumoPlugin::newInterface(id);
}

void LoggingPlugin::renderBegin(LumoRenderer *) { hook("renderBegin"); }
void LoggingPlugin::renderEnd(LumoRenderer *) { hook("renderEnd"); }

void LoggingPlugin::frameBegin(LumoRenderer *r) {
  LumoPluginInterface::frameBegin(r);
  hook("frameBegin");
}

void LoggingPlugin::frameEnd(LumoRenderer *) { hook("frameEnd"); }
void LoggingPlugin::setupSequenceData(LumoSequenceData *) { hook("setupSequenceData"); }
void LoggingPlugin::setupFrameData(LumoFrameData *) { hook("setupFrameData"); }

void LoggingPlugin::hook(const char *what) {
  const char *instance = getName();
  // The instance's own name wins when it has one, otherwise the type name is used. Logging comes
  // before the throw, so a failing hook still leaves its line.
  log_->add((instance && *instance ? std::string(instance) : name_) + "." + what);
  if (throwIn_ == what) throw "Out of memory allocating 1048576 bytes";
}

// The type and log pointers are kept, not copied, so both must outlive this descriptor; the
// plug-ins it makes share the same log.
LoggingDesc::LoggingDesc(uint64_t id, const char *type, HookLog *log, bool settings, std::string throwIn,
                         LumoParameterListDesc *params)
    : LumoPluginDesc(params), id_(id), type_(type), log_(log), settings_(settings), throwIn_(std::move(throwIn)) {}

Plugin *LoggingDesc::newPlugin(PluginHost *) { return new LoggingPlugin(this, log_, type_, settings_, throwIn_); }

void LoggingDesc::deletePlugin(Plugin *p) { delete p; }

RenderSetup::RenderSetup(int w, int h, int b, int threads) {
  renderer.init(manager);
  // The sequence data points at members of this object, so it is usable only while the set-up
  // lives.
  sdata.progress = &progress;
  sdata.imageOutput = &receiver;
  sdata.threadCount = threads;
  sdata.params.regions.xc = b;
  sdata.params.regions.yc = b;
  fdata.img_width = w;
  fdata.img_height = h;
}

RenderSetup::~RenderSetup() {
  // Plug-ins go first, while their manager still exists. The receiver is returned to the frame
  // buffer that made it before that buffer is deleted.
  manager->deleteAll();
  vfb->deleteRegionDoneCallback(vfbReceiver);
  deleteDefaultLumoVFB(vfb);
  deleteDefaultPluginManager(manager);
}

// Every step runs even if an earlier one fails, so the vector always has five entries: index 0 is
// beginSequence, 2 is renderImage and 4 is endSequence.
std::vector<int> RenderSetup::renderOneFrame(LumoPluginRenderer &with) {
  std::vector<int> r;
  r.push_back(with.beginSequence(&sdata));
  r.push_back(with.beginFrame(&fdata));
  LumoImageData image;
  r.push_back(with.renderImage(&image));
  r.push_back(with.endFrame());
  r.push_back(with.endSequence());
  return r;
}

} // namespace render_fixtures
