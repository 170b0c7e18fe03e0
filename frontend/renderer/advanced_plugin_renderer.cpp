// The front end's renderer: sequence loop, worker-thread render, ray hooks.
#include "frontend/renderer/advanced_plugin_renderer.h"

#include <exception>
#include <string>

#include "frontend/renderer/render_wait.h"
#include "lumo/render_channel.h"

namespace TmkLumoCore {

using namespace LUtils;

namespace {
// Runs a frame sequence on a worker thread while the caller waits, and adds environment shading,
// the depth of misses and object exclusion to the core's tracing. render posts a RenderThread,
// whose run drives renderSequence through reportingFailures and then raises an atomic flag that
// ends the wait. renderSequence creates the sequence and frame data anew; the renderer keeps them
// afterwards, and the ray hooks read the same sequence data. The begin and end hooks call the core
// first, then forward to the sequence data if it exists.
std::atomic<RenderEventPumpSource> theRenderEventPumpSource{nullptr};
} // namespace

void setRenderEventPumpSource(RenderEventPumpSource source) { theRenderEventPumpSource.store(source); }

int AdvancedPluginRenderer::RenderThread::run(void *argument) {
  // The void pointer must have been made from an AdvancedPluginRenderer pointer, as render does
  // with this; the class has two bases, so a pointer to one of them could hold another address.
  auto *renderer = static_cast<AdvancedPluginRenderer *>(argument);
  renderer->reportingFailures([renderer] { return renderer->renderSequence(); });
  // Pairs with the acquire load in render, so the waiter sees everything the sequence wrote.
  // render may destroy this object as soon as it reads true, so run touches no member afterwards.
  finished.store(true, std::memory_order_release);
  return 0;
}

int AdvancedPluginRenderer::reportingFailures(const std::function<int()> &step) {
  const char *what = nullptr;
  std::string text;
  try {
    return step();
  } catch (const char *report) {
    what = report;
  } catch (const std::exception &e) {
    // The exception may be destroyed when its handler ends, so the text is copied to a string that
    // lives until fail has run. An exception of any other type leaves what null.
    text = e.what();
    what = text.c_str();
  } catch (...) {
  }
  // Before its sequence began the renderer has no progress callback yet.
  if (!progress && sequenceData_) progress = sequenceData_->progress;
  fail("render", what);
  return 0;
}

AdvancedPluginRenderer::AdvancedPluginRenderer() {
  scene_ = new LumoScene(AdvancedPluginManager::getPluginManager(), nullptr);
  threadManager_ = newThreadManager();
  LumoPluginRenderer::init(AdvancedPluginManager::getPluginManager());
}

AdvancedPluginRenderer::~AdvancedPluginRenderer() {
  delete scene_;
  deleteThreadManager(threadManager_);
  // Released by hand so that both records go before clear runs; as members they would otherwise
  // outlive the destructor's body.
  frameData_.reset();
  sequenceData_.reset();
  clear();
}

void AdvancedPluginRenderer::resetResult(LumoContext &rc) { rc.shadeResult.reset(1); }

void AdvancedPluginRenderer::shadeEnvironment(LumoContext &rc) {
  rc.shadeResult.transparency = Color(1.0f);
  rc.shadeResult.color2 = Color(0.0f);
  rc.shadeResult.color3 = Color(1.0f);
  SequenceData *sd = sequenceData_.get();
  Color colour(0.0f);
  // The top override wins if it reports that it supplied a colour; otherwise the sequence's
  // environment is computed. Without sequence data the colour stays black.
  EnvironmentOverrideInterface *over = sd ? sd->EnvironmentOverridableInterface::top(rc) : nullptr;
  if (!(over && over->getOverrideEnvironment(rc, colour)) && sd)
    colour = sd->KelSequenceDataEnvironment::computeEnvironment(rc);
  rc.shadeResult.color = colour;
  if (rc.channelWriter && !(rc.rayFlags & LumoContext::flagGI)) rc.channelWriter->writeColor(aliasBackground, colour);
}

// The depth of misses too; the core's writes it for hits, once.
void AdvancedPluginRenderer::setDefaultRenderChannels(LumoContext &rc) {
  LumoPluginRenderer::setDefaultRenderChannels(rc);
  // hitDistance is scaled by the length of rawDirection and negated: a distance of 5 along a
  // direction of length 2 is written as -10.
  if (rc.channelWriter && rc.hitType == 0)
    rc.channelWriter->writeFloat(aliasZDepth, -float(rc.hitDistance) * rc.rawDirection.length());
}

int AdvancedPluginRenderer::traceRay(LumoContext &rc) {
  // Only a ray leaving an object (the one its parent hit) can be excluded by
  // it: the host is asked for those alone. The ray's own hitObjectId is not
  // that object once its context has traced (a sampling loop's context keeps
  // its last ray's hit). The renderer's own sequence data is its host (what
  // its newInterface answers), reached here without the call.
  ObjectExclusionHostInterface *host = nullptr;
  if (rc.parent && rc.parent->hitObjectId)
    host = rc.sequenceData == sequenceData_.get() ? sequenceData_.get() : exclusionHostOf(rc);
  if (host) {
    ObjectExclusionInterface *ex = host->lookup(*rc.parent);
    // A skipped ray never reaches the core's traceRay, so its rayResult has to be filled in here
    // before returning.
    if (ex && ex->skipTrace(rc)) {
      if (rc.rayFlags & LumoContext::flagExcludedSeesEnvironment) {
        shadeEnvironment(rc);
        // The ray keeps its own channels pointer across the copy of the shade result, so it is
        // saved first and put back after.
        ShadeResultChannels *keep = rc.rayResult.channels;
        rc.rayResult = rc.shadeResult;
        rc.rayResult.channels = keep;
      } else {
        rc.rayResult.reset(1);
      }
      return 0;
    }
  }
  return LumoCore::traceRay(rc);
}

void AdvancedPluginRenderer::renderBegin() {
  LumoPluginRenderer::renderBegin();
  if (sequenceData_) sequenceData_->renderBegin(this);
}

void AdvancedPluginRenderer::renderEnd() {
  LumoPluginRenderer::renderEnd();
  if (sequenceData_) sequenceData_->renderEnd(this);
}

void AdvancedPluginRenderer::frameBegin() {
  LumoPluginRenderer::frameBegin();
  if (sequenceData_) sequenceData_->frameBegin(this);
}

void AdvancedPluginRenderer::frameEnd() {
  LumoPluginRenderer::frameEnd();
  if (sequenceData_) sequenceData_->frameEnd(this);
}

void AdvancedPluginRenderer::createSequenceData() {
  sequenceData_ = std::make_unique<SequenceData>(scene_);
  // reset nulls intersectionShader, so the shader is set only after it. The thread manager, nulled
  // as well, follows in setupSequenceData.
  sequenceData_->reset();
  sequenceData_->intersectionShader = &TormakIntersectionShader::instance();
}

void AdvancedPluginRenderer::createFrameData() { frameData_ = std::make_unique<FrameData>(); }

void AdvancedPluginRenderer::setupSequenceData(SequenceData *sdata) { sdata->threadManager = threadManager_; }

void AdvancedPluginRenderer::setupFrameData(FrameData *fdata, SequenceData *sdata) {
  // Times are in seconds, so framesPerSecond must not be zero. At 25 frames per second, frame 10
  // of a sequence starting at frame 0 and time 0 has t0 = 0.4 and t1 = 0.44; a centre of 0.5 and a
  // duration of 0.5 frames give a shutter from 0.41 to 0.43.
  const double d = double(fdata->currentFrame) - double(sdata->firstFrame);
  const double fps = double(sdata->framesPerSecond);
  const double base = sdata->startTime;
  const double offset = double(sdata->params.moblur.interval_center);
  const double length = double(sdata->params.moblur.duration);
  const double t0 = d / fps + base, t1 = (d + 1.0) / fps + base;
  const double centre = t0 + (t1 - t0) * offset, half = (length / fps) * 0.5;
  fdata->t = t0;
  fdata->frameStart = centre - half;
  fdata->frameEnd = centre + half;
}

int AdvancedPluginRenderer::renderSequence() {
  createSequenceData();
  createFrameData();
  SequenceData *sd = sequenceData_.get();
  FrameData *fd = frameData_.get();
  setupSequenceData(sd);
  beginSequence(sd);
  // currentFrame must be set before setupFrameData, which derives the frame's times from it. A
  // first frame of 5 and a count of 3 render frames 5, 6 and 7; a count of zero or less goes
  // straight to endSequence.
  fd->currentFrame = sd->firstFrame;
  const int n = sd->frameCount;
  for (int i = 0; i < n; ++i) {
    setupFrameData(fd, sd);
    beginFrame(fd);
    LumoImageData image;
    renderImage(&image);
    endFrame();
    ++fd->currentFrame;
  }
  return endSequence();
}

void AdvancedPluginRenderer::render() {
  auto thread = std::make_unique<RenderThread>();
  // The job object stays owned by this function, so it must not return before finished is set.
  threadManager_->postJob(thread.get(), this);
  // No window-message queue here: the installed pump serves the waiting
  // thread's events (Qt's, when this thread runs the application).
  const RenderEventPumpSource source = theRenderEventPumpSource.load();
  const RenderEventPump pump = source ? source() : nullptr;
  while (!thread->finished.load(std::memory_order_acquire)) {
    if (pump) pump();
    renderWaitStep();
  }
}

bool AdvancedPluginRenderer::exportScene(const char *path) {
  SceneInfoWithPlugMan info(AdvancedPluginManager::getPluginManager(), nullptr, nullptr);
  LumoPluginsExporterBase *exporter = LumoPluginsExporterBase::newLumoPluginsExporter(&info, path, 0);
  if (!exporter) return false;
  const int r = exporter->exportScene(0, 0, 0, 0, 0);
  LumoPluginsExporterBase::deleteLumoPluginsExporter(exporter);
  return r != 0;
}

} // namespace TmkLumoCore
