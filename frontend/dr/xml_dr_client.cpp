// The distributed-render client hooks.
#include "frontend/dr/xml_dr_client.h"

#include "frontend/basic/basic_lumo_renderer.h"
#include "frontend/dr/temp_folder.h"
#include "frontend/dr/xml_dr_scene.h"
#include "frontend/python/gil_guard.h"
#include "lumo/transport.h"
#include "scenemodel/paths/path_functions.h"
#include "scenemodel/text/text_conversion.h"
#include "utils/messages/debug.h"
#include "utils/streams/file_stream.h"
#include "utils/threads/locks.h"

namespace TmkLumoCore {

using namespace LUtils;

namespace {
// The client serves one archive file to several transfers at once. The first newSceneStream builds
// it from the renderer's current XML, later ones open the same file, and the deleteSceneStream
// that brings the stream count to 0 removes it. The flag and the count are shared by all clients
// of the process and change only under this lock. The data hooks simply pass on what the renderer
// holds.
CriticalSection theClientLock;
bool theArchiveWritten = false;
int theOpenStreams = 0;

class ClientLockScope {
public:
  ClientLockScope() { theClientLock.enter(); }
  ~ClientLockScope() { theClientLock.leave(); }
};
} // namespace

XMLDRClient::XMLDRClient(BasicLumoRenderer *renderer, ProgressCallback *progress, int port,
                         const std::vector<std::string> *hosts)
    : progress_(progress) {
  // The hooks object is handed over while still under construction; renderer_ is set only after
  // initClient succeeds, and started_ later tells the destructor whether there is a client to shut
  // down.
  ErrorCode error = initClient(renderer, this, port, progress, hosts);
  if (!error.error()) {
    renderer_ = renderer;
    started_ = true;
  } else if (const ErrorRecord *record = error.records()) {
    startError_ = record->text;
  }
}

XMLDRClient::XMLDRClient(BasicLumoRenderer *renderer, ProgressCallback *progress)
    : renderer_(renderer), progress_(progress) {}

XMLDRClient::~XMLDRClient() {
  if (started_) doneClient();
}

std::wstring XMLDRClient::scenePath() {
  const std::wstring folder = getTempFolder();
  return folder.empty() ? std::wstring() : folder + L"/LumoXMLDRClient_Scene.tmp";
}

int XMLDRClient::openStreams() {
  ClientLockScope lock;
  return theOpenStreams;
}

PStream *XMLDRClient::newSceneStream(int client) {
  // Client 0 gets no stream here, the reverse of XMLDRSlave, which answers client 0 alone.
  // deleteSceneStream makes the same test, so the count stays balanced.
  if (client == 0) return nullptr;
  ClientLockScope lock;
  GILGuard gil;
  const std::wstring path = scenePath();
  // The flag is set only after a complete save, so a failed build is tried again by the next
  // request. While it is set, a change of the renderer's XML path has no effect on the streams
  // handed out.
  if (!theArchiveWritten) {
    const std::wstring xml = renderer_ ? Utf8OrAnsiToWide(renderer_->current_xml_path()) : std::wstring();
    XMLDRScene scene(xml);
    if (path.empty() || xml.empty() || !scene.SaveToFile(path)) {
      debugPrintf("[XMLDRClient::newSceneStream] - failed to serialize and save dr file\n");
      return nullptr;
    }
    theArchiveWritten = true;
  }
  const std::string utf8 = WideToUtf8(path);
  debugPrintf("entering XMLDRClient::newSceneStream");
  debugPrintf("[XMLDRClient::newSceneStream] - using %s\n", utf8.c_str());
  auto *stream = new PFileStream;
  stream->setParams(utf8.c_str(), 0x80000000u, 1u, 0);
  ++theOpenStreams;
  return stream;
}

void XMLDRClient::deleteSceneStream(PStream *stream, int client, int) {
  if (client == 0) return;
  ClientLockScope lock;
  GILGuard gil;
  debugPrintf("[XMLDRClient::deleteSceneStream] - deleting stream\n");
  delete stream;
  if (theOpenStreams <= 0) {
    // A delete without its request: the count stays at 0 so the archive
    // is still rebuilt by the next request.
    debugPrintf("[XMLDRClient::deleteSceneStream] - no open stream to delete\n");
    theOpenStreams = 0;
    return;
  }
  // With two overlapping transfers the count goes 1, 2, 1, 0, and only the last step deletes the
  // file. The flag must fall together with the file, or the next request would open an archive
  // that is gone.
  if (--theOpenStreams == 0) {
    theArchiveWritten = false;
    if (!DeleteFilePath(scenePath())) debugPrintf("[XMLDRClient::deleteSceneStream] failed to delete scene file\n");
  }
}

LumoSequenceData *XMLDRClient::getSequenceData(int, int) {
  debugPrintf("[XMLDRClient::getSequenceData]\n");
  return renderer_ ? renderer_->getSequenceData() : nullptr;
}

LumoFrameData *XMLDRClient::getFrameData(int *, int) {
  debugPrintf("[XMLDRClient::getFrameData]\n");
  return renderer_ ? renderer_->getFrameData() : nullptr;
}

LumoImageData *XMLDRClient::getImageData() {
  debugPrintf("[XMLDRClient::getImageData]\n");
  return renderer_ ? renderer_->imageDataMember() : nullptr;
}

// Answers 4 when there is nowhere to write the frame, else 1; without a renderer or frame data the
// frame is 0.
int XMLDRClient::getCurrentFrame(int *out, int) {
  if (!out) return 4;
  LumoFrameData *fd = renderer_ ? renderer_->getFrameData() : nullptr;
  *out = fd ? fd->currentFrame : 0;
  return 1;
}

} // namespace TmkLumoCore
