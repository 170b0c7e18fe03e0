// The renderer of the Python front end: asynchronous render, frame buffers,
// redirect, cancelling, the finished notification and the output file.
#include "frontend/basic/basic_lumo_renderer.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "frontend/basic/channel_files.h"
#include "frontend/dr/xml_dr_client.h"
#include "frontend/genwnd_qt/my_qt_main_frame.h"
#include "frontend/genwnd_qt/qt_gui_handler.h"
#include "frontend/qt_loop/render_finished_event.h"
#include "frontend/qt_loop/render_finished_listener.h"
#include "frontend/renderer/render_wait.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "lumo/transport.h"
#include "utils/system/path_names.h"

namespace TmkLumoCore {

using namespace LUtils;

namespace {
std::atomic<ProgressCallback *> theDefaultProgress{nullptr};
// How long wait_render sleeps between looks at the render.
constexpr int kWaitStepMs = 5;
} // namespace

void BasicLumoRenderer::setDefaultProgress(ProgressCallback *callback) { theDefaultProgress.store(callback); }
ProgressCallback *BasicLumoRenderer::defaultProgress() { return theDefaultProgress.load(); }

BasicLumoRenderer::BasicRenderJob::~BasicRenderJob() {
  if (!callable_ || !Py_IsInitialized()) return;
  GILGuard gil;
  Py_DECREF(callable_);
}

int BasicLumoRenderer::BasicRenderJob::run(void *argument) {
  auto *renderer = static_cast<BasicLumoRenderer *>(argument);
  renderer->renderSequence();
  PyObject *callable = callable_;
  callable_ = nullptr;
  // From here on the job may be replaced by the next render.
  finished.store(true, std::memory_order_release);
  if (callable) QCoreApplication::postEvent(&RenderFinishedListener::instance(), new RenderFinishedEvent(callable));
  return 0;
}

void BasicLumoRenderer::GuiThreadProc::createFrameBuffers(void *parent) {
  mainCallback = std::make_unique<MyVFBCallback>(parent);
  mainFrameBuffer = newDefaultLumoVFB(mainCallback.get(), 0);
  mainReceiver = mainFrameBuffer->newRegionDoneCallback(1);
  secondCallback = std::make_unique<MyVFBCallback>();
  secondFrameBuffer = newDefaultLumoVFB(secondCallback.get(), 1);
  secondReceiver = secondFrameBuffer->newRegionDoneCallback(1);
}

void BasicLumoRenderer::GuiThreadProc::destroyFrameBuffers() {
  if (!mainFrameBuffer) return;
  mainFrameBuffer->hide();
  mainFrameBuffer->deleteRegionDoneCallback(mainReceiver);
  deleteDefaultLumoVFB(mainFrameBuffer);
  mainCallback.reset();
  secondFrameBuffer->deleteRegionDoneCallback(secondReceiver);
  deleteDefaultLumoVFB(secondFrameBuffer);
  secondCallback.reset();
  mainFrameBuffer = secondFrameBuffer = nullptr;
  mainReceiver = secondReceiver = nullptr;
}

BasicLumoRenderer::BasicLumoRenderer() { globalLightManager = newDefaultGlobalLightManager(); }

void BasicLumoRenderer::stop_render() {
  if (!renderThread || renderThread->finished.load(std::memory_order_acquire)) return;
  // The render threads may need the interpreter lock meanwhile; the abort is
  // given again until the sequence has begun, which clears it once.
  if (ProgressCallback *p = activeProgress.load()) p->SetAbort(1);
  const bool holdsLock = Py_IsInitialized() && PyGILState_Check();
  PyThreadState *state = holdsLock ? PyEval_SaveThread() : nullptr;
  while (!renderThread->finished.load(std::memory_order_acquire)) {
    if (ProgressCallback *p = activeProgress.load()) p->SetAbort(1);
    renderWaitStep();
  }
  if (state) PyEval_RestoreThread(state);
}

BasicLumoRenderer::~BasicLumoRenderer() {
  // A renderer dropped while its sequence runs stops it first.
  stop_render();
  delete drClient;
  drClient = nullptr;
  deleteDefaultGlobalLightManager(globalLightManager);
  pythonProgress = nullptr;
  activeProgress.store(nullptr);
  frameBuffers.destroyFrameBuffers();
  redirect.reset();
  renderThread.reset();
  if (finishedCallable && Py_IsInitialized()) {
    GILGuard gil;
    Py_CLEAR(finishedCallable);
  }
  // The plug-ins go with the manager; their wrappers die first.
  invalidate();
}

void BasicLumoRenderer::set_current_xml_path(const std::string &path) {
  xmlPath = path;
  // A render slave's scene lies in its job folder, which it has made the
  // search folders already: this sets the same.
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::absolute(std::filesystem::u8path(path), ec);
  const std::string folder = path.empty() || ec ? std::string() : file.parent_path().u8string();
  LUtils::setAssetSearchFolders(folder.c_str(), folder.c_str());
}

void BasicLumoRenderer::render() {
  if (renderThread && !renderThread->finished.load(std::memory_order_acquire)) return;
  // Without a buffer the image would go nowhere and the render report
  // success.
  if (!frameBuffers.mainFrameBuffer && !redirect) setup_vfb(nullptr);
  stats = RenderStats();
  sequenceStarted.store(false);
  Py_XINCREF(finishedCallable);
  renderThread = std::make_shared<BasicRenderJob>(finishedCallable);
  getThreadManager()->postJob(renderThread.get(), this);
}

bool BasicLumoRenderer::wait_render_for(int ms) {
  QThread *thread = QThread::currentThread();
  MyQtMainFrame *frame = QtGuiHandler::instance().mainFrame;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, ms));
  while (renderThread && !renderThread->finished.load(std::memory_order_acquire)) {
    if (frame) frame->runMessageLoops(thread);
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents();
    if (std::chrono::steady_clock::now() >= until) return false;
    // A render takes seconds: the waiting thread leaves the processors to it.
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
  }
  // The finished callable, posted as the job ended.
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents();
  return true;
}

void BasicLumoRenderer::report(int level, const char *text) {
  ProgressCallback *p = pythonProgress ? pythonProgress : defaultProgress();
  if (p) p->DumpMsg(0, level, "%s", text ? text : "");
}

bool BasicLumoRenderer::is_render_finished() {
  ProgressCallback *p = activeProgress.load();
  auto *s = dynamic_cast<SimplifiedProgressCallback *>(p);
  return p && sequenceStarted.load() && s && s->GetDone() != 0;
}

void BasicLumoRenderer::cancel_render() {
  auto *p = dynamic_cast<SimplifiedProgressCallback *>(activeProgress.load());
  if (!p || p->GetDone()) return;
  QThread *thread = QThread::currentThread();
  p->SetAbort(1);
  MyQtMainFrame *frame = QtGuiHandler::instance().mainFrame;
  while (!p->GetDone()) {
    if (frame) frame->runMessageLoops(thread);
    QCoreApplication::sendPostedEvents();
    renderWaitStep();
  }
}

void BasicLumoRenderer::set_render_finished_callback(PyObject *callable) {
  if (!callable || !PyCallable_Check(callable)) return;
  Py_INCREF(callable);
  Py_XSETREF(finishedCallable, callable);
}

void BasicLumoRenderer::setup_vfb(void *parent) {
  // The old buffers' callbacks go with them, so they are not used again.
  frameBuffers.destroyFrameBuffers();
  frameBuffers.createFrameBuffers(parent);
}

void BasicLumoRenderer::destroy_vfb() { frameBuffers.destroyFrameBuffers(); }

void BasicLumoRenderer::show_vfb(bool show) {
  LumoVFB *vfb = frameBuffers.mainFrameBuffer;
  if (!vfb) return;
  if (!show) {
    vfb->hide();
    return;
  }
  vfb->show();
  if (auto *w = static_cast<QWidget *>(vfb->getWindow())) {
    w->activateWindow();
    w->raise();
  }
}

void BasicLumoRenderer::redirect_to_hdc(uintptr_t windowId) {
  redirect = std::make_shared<HDCRegionDoneCallback>(frameBuffers.secondReceiver, windowId);
}

void BasicLumoRenderer::use_lowThreadPriority(bool low) { getThreadManager()->setLowPriority(low ? 1 : 0); }

void BasicLumoRenderer::setup_dr_client() {
  // A second client replaces the first, whose transport stops first.
  delete drClient;
  drClient = nullptr;
  drClient = new XMLDRClient(this, nullptr, kLumoDRPort);
}

std::string BasicLumoRenderer::setup_dr_client_on(const std::vector<std::string> &hosts) {
  delete drClient;
  drClient = nullptr;
  ProgressCallback *p = pythonProgress ? pythonProgress : defaultProgress();
  auto *client = new XMLDRClient(this, p, currentDRSettings().port, &hosts);
  drClient = client;
  return client->started() ? std::string() : client->startError();
}

void BasicLumoRenderer::setupSequenceData(SequenceData *sdata) {
  AdvancedPluginRenderer::setupSequenceData(sdata);
  sdata->imageOutput = redirect ? static_cast<RegionDoneCallback *>(redirect.get()) : frameBuffers.mainReceiver;
  // An engine that keeps its own image writes it into the buffer the output
  // file is saved from.
  sdata->frameBuffer = redirect ? frameBuffers.secondFrameBuffer : frameBuffers.mainFrameBuffer;
  ProgressCallback *p = pythonProgress ? pythonProgress : defaultProgress();
  activeProgress.store(p);
  sdata->progress = p;
  if (frameBuffers.mainCallback) frameBuffers.mainCallback->setAbortTarget(p);
  if (p) {
    p->SetAbort(0);
    if (auto *s = dynamic_cast<SimplifiedProgressCallback *>(p)) s->SetDone(0);
  }
  sdata->globalLightManager = globalLightManager;
  sdata->distributedRenderer = drClient;
  sdata->params.reserved_b = 1;
  sdata->params.reserved_c = 16;
  if (renderThreads > 0) sdata->threadCount = renderThreads;
  sequenceStarted.store(true);
}

void BasicLumoRenderer::setupFrameData(FrameData *fdata, SequenceData *sdata) {
  AdvancedPluginRenderer::setupFrameData(fdata, sdata);
  int l, t, r, b;
  if (frameBuffers.mainFrameBuffer && frameBuffers.mainFrameBuffer->getRenderRegion(l, t, r, b)) {
    fdata->r_left = l;
    fdata->r_top = t;
    fdata->r_width = r - l;
    fdata->r_height = b - t;
  }
}

int BasicLumoRenderer::beginFrame(LumoFrameData *fdata) {
  const int r = AdvancedPluginRenderer::beginFrame(fdata);
  if (!r) return r;
  // An image that could not be saved is refused before it is rendered.
  std::string path, error;
  if (outputFile(path) && !canWriteImageFile(path, outputOptions().file, error)) {
    failOutput(path, error);
    return 0;
  }
  return r;
}

int BasicLumoRenderer::renderImage(LumoImageData *idata) {
  RayServerInterface *server = getRayServer();
  const uint64_t before = server ? server->raysTraced() : 0;
  const auto start = std::chrono::steady_clock::now();
  const int r = AdvancedPluginRenderer::renderImage(idata);
  // The ray server a plug-in installed for the sequence is still the one.
  stats.rays = server ? server->raysTraced() - before : 0;
  stats.imageSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  SequenceData *sd = getSequence();
  FrameData *fd = getFrame();
  stats.threads = sd ? std::max(1, sd->threadCount) : 0;
  stats.width = fd ? fd->img_width : 0;
  stats.height = fd ? fd->img_height : 0;
  stats.rendered = r != 0 && !wasAborted() && !hasFailed();
  return r;
}

int BasicLumoRenderer::endFrame() {
  const int r = AdvancedPluginRenderer::endFrame();
  if (!wasAborted()) saveOutputFile();
  return r;
}

bool BasicLumoRenderer::outputFile(std::string &path) {
  SequenceData *sd = getSequence();
  FrameData *fd = getFrame();
  if (!sd) return false;
  const SequenceDataOutputOptions &opts = *sd;
  if (!opts.fileName || !*opts.fileName) return false;
  std::string name = opts.fileName;
  if (opts.outputFlags & outputFlag_frameNumber) {
    std::string out(name.size() + 32, '\0');
    fillFramePattern(name.c_str(), 4, fd ? fd->currentFrame : 0, &out[0], int(out.size()), true);
    name = out.c_str();
  }
  std::filesystem::path file(name);
  if (opts.filePath && *opts.filePath && file.is_relative()) file = std::filesystem::path(opts.filePath) / file;
  path = file.string();
  return true;
}

ImageSaveOptions BasicLumoRenderer::outputOptions() {
  ImageSaveOptions options;
  if (SequenceData *sd = getSequence()) {
    const SequenceDataOutputOptions &opts = *sd;
    options.file.tiled = opts.tiledFile != 0;
    options.separateAlpha = !(opts.outputFlags & outputFlag_noSeparateAlpha);
  }
  return options;
}

void BasicLumoRenderer::failOutput(const std::string &path, const std::string &error) {
  const std::string text = "Cannot save \"" + path + "\": " + error;
  fail("output", text.c_str());
  // A render without a progress callback still says why it has no image.
  if (!activeProgress.load()) std::fprintf(stderr, "output: %s\n", text.c_str());
}

void BasicLumoRenderer::saveOutputFile() {
  LumoVFB *vfb = outputFrameBuffer();
  std::string path, error;
  if (!vfb || !outputFile(path)) return;
  const ImageSaveOptions options = outputOptions();
  stats.file = path;
  stats.written = vfb->saveImageFile(path.c_str(), options, error);
  if (!stats.written) failOutput(path, error);
  // The render channels the scene asked for go beside the image, each file
  // on its own: a failed one fails the render and leaves the others.
  const std::vector<ChannelFileFailure> failures = saveChannelFiles(*vfb, path, options.file);
  stats.channelFailures = int(failures.size());
  for (const ChannelFileFailure &f : failures) failOutput(f.path, f.error);
}

int BasicLumoRenderer::renderSequence() {
  const auto start = std::chrono::steady_clock::now();
  const int r = reportingFailures([this] { return AdvancedPluginRenderer::renderSequence(); });
  stats.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  invalidate();
  clear();
  if (auto *s = dynamic_cast<SimplifiedProgressCallback *>(activeProgress.load())) s->SetDone(1);
  return r;
}

} // namespace TmkLumoCore
