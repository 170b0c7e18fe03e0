// XMLDRSlave: the slave side of distributed rendering. It answers the core
// server's hooks: each job's archive is received into a folder of its own,
// the extension's Python package rebuilds the scene from it into the
// renderer, the render's sequence and frame data come from that renderer,
// and at the end of the job Python cleans up, the folder goes and the
// renderer's plug-ins are emptied.
#pragma once

#include <Python.h>

#include <memory>
#include <mutex>
#include <string>

#include "frontend/basic/my_vfb_callback.h"
#include "frontend/dr/temp_folder.h"
#include "frontend/progress/simplified_progress_callback.h"
#include "lumo/distributed_renderer.h"
#include "lumo/lumo_vfb.h"
#include "lumo/plugin_renderer.h"

namespace TmkLumoCore {

class BasicLumoRenderer;

// The core's server threads call the hooks, one job at a time. The scene
// hooks (newSceneStream, deleteSceneStream, setScene, doneScene) hold the
// interpreter lock for their whole run, which also guards the job folder;
// the data hooks take no lock. The scene builder (the package's
// LumoArchiveRenderer) is borrowed: its owner keeps it alive for the
// slave's lifetime. A slave serves only the clients its transport settings
// allow; what a client sends stays inside the job's folder: the scene and
// its assets are written there, assets are read only from there, and the
// scene's own output file is never written.
class XMLDRSlave : public LUtils::LumoDistributedRenderer {
public:
  // Starts the core's server on port (0: any free one) with the renderer;
  // the renderer and the frame buffer are kept only when it started.
  XMLDRSlave(PyObject *sceneBuilder, BasicLumoRenderer *renderer, int port);
  // Stops the server first (stop): call it without the interpreter lock, as
  // a job that ends meanwhile takes it.
  ~XMLDRSlave() override;
  // Aborts the job in progress, then stops the server and waits for its
  // threads; the job's end runs its hooks. Idempotent.
  void stop();
  XMLDRSlave(const XMLDRSlave &) = delete;
  XMLDRSlave &operator=(const XMLDRSlave &) = delete;

  // For client 0: a new job folder with an empty scene file in it, and a
  // write stream on that file; null for a client side or when the folder or
  // file cannot be made.
  LUtils::PStream *newSceneStream(int client) override;
  void deleteSceneStream(LUtils::PStream *stream, int client, int reserved) override;
  // Fresh sequence and frame data, then the archive loaded into the job
  // folder and handed to the scene builder's setupDRRenderFromArchive.
  void setScene(LUtils::PStream *stream) override;
  // The builder's cleanup, the job folder removed, the plug-ins emptied.
  void doneScene() override;
  LUtils::LumoSequenceData *getSequenceData(int, int) override;
  // Frame index, image size and times of the frame, and the scene's output
  // file taken away (a slave's image goes to its client only).
  LUtils::LumoFrameData *getFrameData(int *frame, int) override;
  LUtils::LumoImageData *getImageData() override;

  // True when the core's server runs for this slave; else why it did not
  // start.
  bool serverStarted() const { return renderer_ != nullptr; }
  const std::string &startError() const { return startError_; }
  // The job folder's "LumoXMLDRSlave_Scene.tmp" (UTF-8), empty without a
  // job. Needs the interpreter lock.
  std::string scenePath() const;
  // The job folder's "LumoXMLDRSlave_SceneDescription.xml".
  std::string sceneXmlPath() const;
  // The current job's folder, empty between jobs.
  std::string jobFolder() const { return job_.path(); }
  LUtils::ProgressCallback *progressCallback() const { return progress_.get(); }

private:
  // The builder's method with the arguments built from format (may be null);
  // a raised exception is printed and cleared, the result dropped.
  void callBuilder(const char *method, const char *format, const char *argument);
  // A job's records begin without an abort, unless the slave is stopping.
  void clearAbortUnlessStopping();

  LUtils::LumoImageData imageData_;
  BasicLumoRenderer *renderer_ = nullptr;
  PyObject *sceneBuilder_;
  LUtils::LumoVFB *frameBuffer_ = nullptr;
  LUtils::RegionDoneCallback *regionReceiver_ = nullptr;
  std::unique_ptr<MyVFBCallback> vfbCallback_;
  std::unique_ptr<OStreamProgressCallback> progress_;
  DRJobFolder job_;
  std::string startError_;
  // Once stopping, a new job's records keep the abort raised.
  std::mutex abortMutex_;
  bool stopping_ = false;
};

} // namespace TmkLumoCore
