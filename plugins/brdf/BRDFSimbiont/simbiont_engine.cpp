// Engine start-up: retried at every frame start until it first succeeds, and
// never undone; the kit keeps one engine per process. The frame's instance.
#include "plugins/brdf/BRDFSimbiont/simbiont_engine.h"

#include <atomic>

#include "standins/dtkit/dte_kit.h"
#include "utils/messages/debug.h"
#include "utils/messages/progress_callback.h"

namespace Simbiont {

namespace {

std::atomic<bool> started{false};

// False when the call fails or throws.
template <class F> bool succeeds(F call) {
  try {
    return call();
  } catch (...) {
    return false;
  }
}

} // namespace

std::mutex &kitLock() {
  static std::mutex m;
  return m;
}

bool componentFolderOf(const std::string &libraryPath, std::string &folder) {
  const size_t cut = libraryPath.find_last_of("\\/");
  // A bare file name names no folder; looking at the root instead would read
  // whatever lies there.
  if (cut == std::string::npos || cut == 0) return false;
  folder = libraryPath.substr(0, cut) + "/DTE_Components";
  return true;
}

bool startEngine(const std::string &libraryPath, LUtils::ProgressCallback *progress) {
  if (started.load()) return true;
  std::lock_guard<std::mutex> g(kitLock());
  if (started.load()) return true;
  if (!succeeds([] { return dte::initEngine(); })) {
    LUtils::debugPrintf("Failed to initialize DarkTree engine\n");
    if (progress) progress->msgWarning("Failed to initialize DarkTree engine\n");
    return false;
  }
  std::string folder;
  if (!componentFolderOf(libraryPath, folder)) {
    LUtils::debugPrintf("GetModuleFileName() failed.\n");
    if (progress) progress->msgWarning("Cannot determine plugin path.\n");
    return false;
  }
  if (!succeeds([&] { return dte::addComponentFolder(folder.c_str()); })) {
    LUtils::debugPrintf("Failed to add DarkTree components from \"%s\"\n", folder.c_str());
    if (progress) progress->msgWarning("Failed to add DarkTree components from \"%s\"\n", folder.c_str());
    return false;
  }
  // A registration that throws still leaves the components added: later
  // frames go on with them.
  const bool finished = succeeds([] {
    dte::finishRegistration();
    return true;
  });
  if (progress) progress->msgDebug("DarkTree engine initialized with components from \"%s\"", folder.c_str());
  started.store(true);
  return finished;
}

FrameShader openShader(int threads, const char *path, LUtils::ProgressCallback *progress) {
  FrameShader s;
  std::lock_guard<std::mutex> g(kitLock());
  try {
    s.instance = dte::createInstance(threads, 0);
    if (!s.instance) {
      if (progress) progress->msgWarning("Failed to create DarkTree engine instance");
      return s;
    }
    if (progress) progress->msgDebug("DarkTree engine instance created");
    if (path) s.instance->Load(path);
    s.status = s.instance->status();
  } catch (...) {
    s.status = 0;
    if (progress) progress->msgWarning("Error creating DarkTree engine instance");
  }
  return s;
}

void closeShader(dte::DTE_Instance *&instance) {
  if (!instance) return;
  std::lock_guard<std::mutex> g(kitLock());
  try {
    dte::destroyInstance(instance);
  } catch (...) {
  }
  instance = nullptr;
}

void logLoadStatus(int status, const char *file, LUtils::ProgressCallback *progress) {
  if (!progress) return;
  if (status == dte::statusFailed) progress->msgWarning("DarkTree material \"%s\" failed to load.\n", file);
  else if (status == dte::statusShader) progress->msgInfo("DarkTree material \"%s\" loaded.\n", file);
  else progress->msgWarning("DarkTree material \"%s\" is of invalid type.\n", file);
}

bool engineStarted() { return started.load(); }

void resetEngineStartForTests() { started.store(false); }

} // namespace Simbiont
