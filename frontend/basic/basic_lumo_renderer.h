// BasicLumoRenderer: the renderer the extension's Python code and the render
// slave drive. The sequence runs on a worker thread while render returns at
// once; two core frame buffers with their notify callbacks, a redirect of
// finished regions into a widget, a chosen or default progress callback,
// cancelling, a Python callable run on the Qt thread when the sequence has
// finished, the core's global light manager and an optional distributed
// render client.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/basic/my_vfb_callback.h"
#include "frontend/basic/plugin_lifetime.h"
#include "frontend/basic/region_redirect.h"
#include "frontend/progress/simplified_progress_callback.h"
#include "frontend/renderer/advanced_plugin_renderer.h"
#include "lumo/distributed_renderer.h"
#include "lumo/lumo_vfb.h"
#include "lumo/region_done_callback.h"
#include "lumo/render_interfaces.h"
#include "utils/threads/thread_manager.h"

namespace TmkLumoCore {

// Python calls arrive on the GUI (Qt) thread holding the interpreter lock.
// The worker writes activeProgress and sequenceStarted; the GUI thread reads
// them through is_render_finished and cancel_render.
class BasicLumoRenderer : public AdvancedPluginRenderer, public PluginLifetime {
public:
  // The holder of the two frame buffers; its run does nothing.
  class GuiThreadProc : public LUtils::ThreadProcedure {
  public:
    int run(void *) override { return 0; }
    void createFrameBuffers(void *parent);
    void destroyFrameBuffers();

    LUtils::LumoVFB *mainFrameBuffer = nullptr;
    LUtils::RegionDoneCallback *mainReceiver = nullptr;
    std::unique_ptr<MyVFBCallback> mainCallback;
    std::unique_ptr<MyVFBCallback> secondCallback;
    LUtils::LumoVFB *secondFrameBuffer = nullptr;
    LUtils::RegionDoneCallback *secondReceiver = nullptr;
  };

  // The job of one render: the sequence, then the finished flag, then the
  // finished event carrying the reference the job was given.
  class BasicRenderJob : public RenderThread {
  public:
    // Takes over a reference to callable (may be null).
    explicit BasicRenderJob(PyObject *callable) : callable_(callable) {}
    ~BasicRenderJob();
    int run(void *argument) override;

  private:
    PyObject *callable_;
  };

  // What the last image of a render gave: its size, the render threads, the
  // rays traced for it (prepasses included) and its seconds, the sequence's
  // seconds, the file it was saved to and the render channels' files beside
  // it that could not be written. Written by the render's worker; read once
  // the render has finished.
  struct RenderStats {
    int width = 0, height = 0, threads = 0;
    uint64_t rays = 0;
    double imageSeconds = 0.0, seconds = 0.0;
    bool rendered = false;
    std::string file;
    bool written = false;
    int channelFailures = 0;
  };

  BasicLumoRenderer();
  ~BasicLumoRenderer() override;

  // Starts the sequence on a worker and returns, with a frame buffer set up
  // first when there is none (setup_vfb without a parent). While a started
  // sequence has not ended it starts nothing (its job is still being
  // written). Needs the interpreter lock (it takes a reference to the
  // finished callable for the job).
  void render() override;
  // Returns when the started render has ended (at once without one), serving
  // this thread's message loops and Qt's posted events meanwhile, the finished
  // callable's included. Call it without the interpreter lock.
  void wait_render() { while (!wait_render_for(1000)) {} }
  // The same for at most about ms milliseconds: whether the render has ended.
  bool wait_render_for(int ms);
  // Stops the started render and waits for it without serving any events
  // (the interpreter's exit, the renderer's end); releases the interpreter
  // lock while it waits when the caller holds it.
  void stop_render();
  // The render threads of the next sequences; 0 (or less) the core's
  // default, the processors the process may run on.
  void set_render_threads(int n) { renderThreads = n; }
  const RenderStats &last_render() const { return stats; }
  // A message at a level of LUtils::MessageLevel to the progress callback a
  // render would use (the one set, else the default): how a scene loader
  // reports. Needs the interpreter lock when that callback is Python's.
  void report(int level, const char *text);
  // Asks the running render to stop and waits for it, serving this thread's
  // message loops and Qt's posted events. The caller releases the
  // interpreter lock around it when render threads may need it.
  void cancel_render();
  bool is_render_finished();
  void set_progress_callback(LUtils::ProgressCallback *callback) { pythonProgress = callback; }
  // Keeps a reference to a callable (dropping the earlier one); anything
  // that is not callable is ignored. Needs the interpreter lock.
  void set_render_finished_callback(PyObject *callable);
  void setup_vfb(void *parent);
  void destroy_vfb();
  void show_vfb(bool show);
  void redirect_to_hdc(uintptr_t windowId);
  void stop_redirect() { redirect.reset(); }
  void use_lowThreadPriority(bool low);
  LUtils::LumoGlobalLightManager *get_global_light_manager() { return globalLightManager; }
  void setup_dr_client();
  // A client on the given slaves ("host[:port]" each, the settings' port for
  // an entry without one), its warnings through the renderer's progress
  // callback; an empty text when it reached a slave, else why it did not.
  std::string setup_dr_client_on(const std::vector<std::string> &hosts);
  // The scene file now loaded; files its plug-ins name by a bare or missing
  // path are looked for in its folder (LUtils::checkAssetPath).
  void set_current_xml_path(const std::string &path);
  const std::string &current_xml_path() const { return xmlPath; }

  void setupSequenceData(SequenceData *sdata) override;
  void setupFrameData(FrameData *fdata, SequenceData *sdata) override;
  int renderSequence() override;
  // Refuses the frame when its output file cannot be written (an unknown
  // format, a missing folder), before it is rendered.
  int beginFrame(LUtils::LumoFrameData *fdata) override;
  int renderImage(LUtils::LumoImageData *idata) override;
  int endFrame() override;

  // The process-wide default progress callback of renders given none.
  static void setDefaultProgress(LUtils::ProgressCallback *callback);
  static LUtils::ProgressCallback *defaultProgress();

  LUtils::LumoVFB *mainFrameBuffer() const { return frameBuffers.mainFrameBuffer; }
  // The frame buffer renders go to (the second one while redirected); null
  // before setup_vfb. Its render channels are those of the last image.
  LUtils::LumoVFB *outputFrameBuffer() const {
    return redirect ? frameBuffers.secondFrameBuffer : frameBuffers.mainFrameBuffer;
  }
  MyVFBCallback *mainNotifyCallback() const { return frameBuffers.mainCallback.get(); }
  LUtils::LumoImageData *imageDataMember() const { return imageData; }
  LUtils::ProgressCallback *activeProgressCallback() const { return activeProgress.load(); }
  LUtils::LumoDistributedRenderer *drClientObject() const { return drClient; }
  HDCRegionDoneCallback *redirectCallback() const { return redirect.get(); }

private:
  // The output options' image file of the current frame (its number and
  // folder in), false when there is none; the options it is saved with
  // (tiles for img_rawFile, the separate alpha).
  bool outputFile(std::string &path);
  LUtils::ImageSaveOptions outputOptions();
  // The frame just ended into that file through the frame buffer, and its
  // render channels' files beside it; a failed save fails the render with
  // the reason.
  void saveOutputFile();
  // Fails the render: the file could not be written, for that reason.
  void failOutput(const std::string &path, const std::string &error);

  LUtils::LumoGlobalLightManager *globalLightManager = nullptr;
  LUtils::LumoDistributedRenderer *drClient = nullptr;
  GuiThreadProc frameBuffers;
  LUtils::ProgressCallback *pythonProgress = nullptr;
  std::atomic<LUtils::ProgressCallback *> activeProgress{nullptr};
  std::string xmlPath;
  std::shared_ptr<BasicRenderJob> renderThread;
  std::shared_ptr<HDCRegionDoneCallback> redirect;
  PyObject *finishedCallable = nullptr;
  std::atomic<bool> sequenceStarted{false};
  int renderThreads = 0;
  RenderStats stats;
};

} // namespace TmkLumoCore
