// The distributed-render slave hooks.
#include "frontend/dr/xml_dr_slave.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>

#include "frontend/basic/basic_lumo_renderer.h"
#include "frontend/dr/xml_dr_scene.h"
#include "frontend/python/gil_guard.h"
#include "lumo/geometry/render_services.h"
#include "lumo/transport.h"
#include "scenemodel/paths/path_functions.h"
#include "scenemodel/text/text_conversion.h"
#include "utils/messages/debug.h"
#include "utils/streams/file_stream.h"

namespace TmkLumoCore {

using namespace LUtils;

namespace {

// The slave receives a scene archive into a private job folder, unpacks it there, has the Python
// scene builder set it up, and points the renderer's output at its own region receiver. For a job,
// newSceneStream makes the folder and the stream, setScene loads what was written, the data hooks
// prepare the render, and doneScene removes the job's files and clears the renderer. Hooks that
// touch Python or the job folder take the interpreter lock. The abort flag is shared with stop()
// and guarded by its own mutex.
const char *const kSceneFile = "LumoXMLDRSlave_Scene.tmp";
const char *const kSceneXmlFile = "LumoXMLDRSlave_SceneDescription.xml";

// Prints a pending Python error and clears it. A SystemExit is printed too,
// never acted on: a job cannot end the slave.
void printPythonError() {
  if (!PyErr_Occurred()) return;
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  // Fetching clears the error and hands over three references, which are released below.
  // PyErr_Print would not do here, because it exits the process on SystemExit.
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  if (type) PyErr_Display(type, value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
}

// The slave's own file: created empty (or emptied), never through a link.
bool createEmpty(const std::string &path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

} // namespace

XMLDRSlave::XMLDRSlave(PyObject *sceneBuilder, BasicLumoRenderer *renderer, int port) : sceneBuilder_(sceneBuilder) {
  // Made before initServer, which is given the pointer; the destructor releases it only after
  // stop() has shut the server down.
  progress_ = std::make_unique<OStreamProgressCallback>(&std::cout);
  const ErrorCode error = initServer(renderer, this, port, progress_.get());
  if (error.error()) {
    // The newest record only: the core's reason, without its source.
    const ErrorRecord *record = error.records();
    startError_ = record ? record->text : "";
    return;
  }
  vfbCallback_ = std::make_unique<MyVFBCallback>();
  frameBuffer_ = newDefaultLumoVFB(vfbCallback_.get(), 0);
  regionReceiver_ = frameBuffer_ ? frameBuffer_->newRegionDoneCallback(1) : nullptr;
  renderer_ = renderer;
}

// The flag and the abort are set under one lock, so a data hook running at the same moment cannot
// clear the abort again. doneServer runs outside the lock, so that a hook waiting in
// clearAbortUnlessStopping is not held up during the shutdown.
void XMLDRSlave::stop() {
  {
    std::lock_guard<std::mutex> lock(abortMutex_);
    stopping_ = true;
    if (progress_) progress_->SetAbort(1);
  }
  doneServer();
}

// An abort left from an earlier job must not end the next one, but one raised by stop() has to
// last.
void XMLDRSlave::clearAbortUnlessStopping() {
  std::lock_guard<std::mutex> lock(abortMutex_);
  progress_->SetAbort(stopping_ ? 1 : 0);
}

XMLDRSlave::~XMLDRSlave() {
  // The server stops first, since its hooks use everything released below. The receiver then goes
  // back to the frame buffer that made it, and the callback outlives the frame buffer that was
  // given it.
  stop();
  if (frameBuffer_) {
    frameBuffer_->deleteRegionDoneCallback(regionReceiver_);
    deleteDefaultLumoVFB(frameBuffer_);
  }
  frameBuffer_ = nullptr;
  regionReceiver_ = nullptr;
  vfbCallback_.reset();
  progress_.reset();
  renderer_ = nullptr;
  setAssetFolderBound(nullptr);
  setAssetSearchFolders(nullptr, nullptr);
}

std::string XMLDRSlave::scenePath() const { return job_.file(kSceneFile); }

std::string XMLDRSlave::sceneXmlPath() const { return job_.file(kSceneXmlFile); }

// Calls a builder method with one argument, or with none when format is null. Python errors are
// printed and cleared here, so callers learn nothing of a failure.
void XMLDRSlave::callBuilder(const char *method, const char *format, const char *argument) {
  if (!sceneBuilder_) return;
  PyObject *name = Py_BuildValue("s", method);
  PyObject *value = format ? Py_BuildValue(format, argument) : nullptr;
  // The argument list ends at the first null, so a null value without a format makes a plain call.
  // A value that was asked for but could not be built skips the call instead.
  PyObject *result =
      name && (value || !format) ? PyObject_CallMethodObjArgs(sceneBuilder_, name, value, nullptr) : nullptr;
  printPythonError();
  Py_XDECREF(result);
  Py_XDECREF(value);
  Py_XDECREF(name);
}

PStream *XMLDRSlave::newSceneStream(int client) {
  if (client != 0) return nullptr;
  GILGuard gil;
  debugPrintf("XMLDRSlave::newSceneStream - entering now...client=%d", client);
  // make() first removes the folder of an earlier job, so a job that never reached doneScene does
  // not pile up.
  const bool made = job_.make();
  debugPrintf("[XMLDRSlave::newSceneStream] - %s\n", scenePath().c_str());
  if (!made || !createEmpty(scenePath())) {
    debugPrintf("[XMLDRSlave::newSceneStream] - failed to create file stream\n");
    job_.remove();
    return nullptr;
  }
  auto *stream = new PFileStream;
  stream->setParams(scenePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, 0);
  return stream;
}

void XMLDRSlave::deleteSceneStream(PStream *stream, int client, int) {
  if (client != 0) return;
  GILGuard gil;
  debugPrintf("[XMLDRSlave::deleteSceneStream]\n");
  if (!stream) return;
  stream->close();
  delete stream;
}

void XMLDRSlave::setScene(PStream *stream) {
  GILGuard gil;
  // Made before the stream is looked at, so the data hooks find sequence and frame data even when
  // the scene fails to load.
  if (renderer_) {
    renderer_->createSequenceData();
    renderer_->createFrameData();
  }
  if (!stream) {
    debugPrintf("[XMLDRSlave::setScene] - null stream...\n");
    return;
  }
  // Only a PFileStream knows its path; another kind of stream gives an empty archive name, which
  // is refused below.
  auto *file = dynamic_cast<PFileStream *>(stream);
  const std::wstring archive = Utf8OrAnsiToWide(file ? file->path() : std::string());
  debugPrintf("[XMLDRSlave::setScene] - %s\n", WideToUtf8(archive).c_str());
  // Writing has to be finished before LoadFromFile opens the same file for reading.
  stream->close();
  const std::string xml = sceneXmlPath();
  XMLDRScene scene(Utf8OrAnsiToWide(xml), Utf8OrAnsiToWide(job_.path()));
  if (archive.empty() || xml.empty() || !scene.LoadFromFile(archive)) {
    debugPrintf("[XMLDRSlave::setScene] - could not load file\n");
    return;
  }
  // Whatever path the scene names, its assets are read from the job folder.
  setAssetSearchFolders(job_.path().c_str(), job_.path().c_str());
  setAssetFolderBound(job_.path().c_str());
  // The image goes back to the client: the builder checks no output file.
  if (sceneBuilder_ && PyObject_SetAttrString(sceneBuilder_, "writes_output", Py_False) != 0) PyErr_Clear();
  callBuilder("setupDRRenderFromArchive", "s", xml.c_str());
  progress_->msgInfo("[XMLDRSlave::setScene] - successfully set DR scene\n");
}

void XMLDRSlave::doneScene() {
  GILGuard gil;
  debugPrintf("[XMLDRSlave::doneScene]\n");
  // The builder lets go of the scene first, and the collection then frees reference cycles it
  // left, all before the files and the renderer's contents go.
  callBuilder("cleanup", nullptr, nullptr);
  PyGC_Collect();
  if (!job_.path().empty()) {
    // Removing the folder would take both files too; deleting them singly lets the trace name the
    // one that failed. The unpacked assets go with the folder.
    const std::string scene = scenePath(), xml = sceneXmlPath();
    if (!DeleteFilePath(scene)) debugPrintf("Failed to delete dr temp file \"%s\"", scene.c_str());
    if (!DeleteFilePath(xml)) debugPrintf("Failed to delete xml scene file \"%s\"", xml.c_str());
    const std::string folder = job_.path();
    if (!job_.remove()) debugPrintf("Failed to delete the job folder \"%s\"", folder.c_str());
  }
  setAssetSearchFolders(nullptr, nullptr);
  if (renderer_) {
    // The package's wrappers of the job's plug-ins die with them.
    renderer_->invalidate();
    renderer_->clear();
  }
}

LumoSequenceData *XMLDRSlave::getSequenceData(int, int) {
  debugPrintf("[XMLDRSlave::getSequenceData]\n");
  SequenceData *sd = renderer_ ? renderer_->getSequence() : nullptr;
  if (!sd) return nullptr;
  sd->startTime = 0.0;
  sd->endTime = 1.0;
  // Runs for each job, so the render starts without an old abort unless the slave is stopping.
  clearAbortUnlessStopping();
  sd->distributedRenderer = this;
  sd->imageOutput = regionReceiver_;
  sd->progress = progress_.get();
  return sd;
}

LumoFrameData *XMLDRSlave::getFrameData(int *frame, int) {
  debugPrintf("[XMLDRSlave::getFrameData]\n");
  SequenceData *sd = renderer_ ? renderer_->getSequence() : nullptr;
  FrameData *fd = renderer_ ? renderer_->getFrame() : nullptr;
  clearAbortUnlessStopping();
  // Without sequence data the frame data is returned as it stands, with no size or times filled
  // in.
  if (!sd || !fd) return fd;
  SequenceDataOutputOptions &output = *sd;
  // The image goes back to the client; a file the client's scene names is
  // not the slave's to write.
  if (output.fileName && *output.fileName)
    progress_->msgWarning(
        "[XMLDRSlave::getFrameData] - the scene's output file \"%s\" is not written on a render slave\n",
        output.fileName);
  // Both names are arrays owned by the sequence data. They are freed and set to null, so no output
  // path remains and a second call for another frame deletes nothing twice.
  delete[] output.fileName;
  delete[] output.filePath;
  output.fileName = output.filePath = nullptr;

  // A null frame pointer means frame 0.
  fd->currentFrame = frame ? *frame : 0;
  fd->img_width = output.width;
  fd->img_height = output.height;
  // The times the renderer gives its own frames (not the basic renderer's
  // step, which adds the region of its frame buffer).
  renderer_->AdvancedPluginRenderer::setupFrameData(fd, sd);
  return fd;
}

LumoImageData *XMLDRSlave::getImageData() {
  debugPrintf("[XMLDRSlave::getImageData]\n");
  // The slave's own member, not the renderer's; it lives as long as the slave and is not the
  // caller's to delete.
  return &imageData_;
}

} // namespace TmkLumoCore
