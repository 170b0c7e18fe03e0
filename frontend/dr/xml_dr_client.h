// XMLDRClient: the client side of distributed rendering. It hands the core's
// transport read streams on one archive of the renderer's current XML scene,
// built once for all transfers that overlap in time, and answers the render
// data from its renderer.
#pragma once

#include <string>
#include <vector>

#include "lumo/distributed_renderer.h"
#include "utils/messages/progress_callback.h"

namespace TmkLumoCore {

class BasicLumoRenderer;

// The transport calls the hooks from one thread per slave. The scene-stream
// hooks run under a process-wide lock and, inside it, the interpreter lock
// (always in that order); the data hooks take no lock.
class XMLDRClient : public LUtils::LumoDistributedRenderer {
public:
  // Starts the core's client on hosts ("host[:port]" each), or on the
  // settings' host list when hosts is null; the renderer is kept only when
  // it started.
  XMLDRClient(BasicLumoRenderer *renderer, LUtils::ProgressCallback *progress, int port,
              const std::vector<std::string> *hosts = nullptr);
  ~XMLDRClient() override;

  LUtils::PStream *newSceneStream(int client) override;
  void deleteSceneStream(LUtils::PStream *stream, int client, int reserved) override;
  void setScene(LUtils::PStream *) override {}
  void doneScene() override {}
  LUtils::LumoSequenceData *getSequenceData(int, int) override;
  LUtils::LumoFrameData *getFrameData(int *, int) override;
  LUtils::LumoImageData *getImageData() override;
  int getCurrentFrame(int *out, int) override;

  // The temporary folder's "LumoXMLDRClient_Scene.tmp".
  static std::wstring scenePath();
  // Streams handed out and not yet given back (never below 0).
  static int openStreams();

  BasicLumoRenderer *getRenderer() const { return renderer_; }
  // Whether the transport started (a slave was reached), else why not.
  bool started() const { return started_; }
  const std::string &startError() const { return startError_; }

protected:
  // For tests: a client bound to a renderer without starting the transport.
  XMLDRClient(BasicLumoRenderer *renderer, LUtils::ProgressCallback *progress);

private:
  BasicLumoRenderer *renderer_ = nullptr;
  LUtils::ProgressCallback *progress_;
  bool started_ = false;
  std::string startError_;
};

} // namespace TmkLumoCore
