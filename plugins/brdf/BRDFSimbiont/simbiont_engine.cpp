// Engine start-up: retried at every frame start until it first succeeds, and
// never undone; the kit keeps one engine per process.
#include "plugins/brdf/BRDFSimbiont/simbiont_engine.h"

#include <atomic>

#include "standins/dtkit/dte_kit.h"
#include "utils/messages/debug.h"
#include "utils/messages/progress_callback.h"

namespace Simbiont {

namespace {
std::atomic<bool> started{false};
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
  if (!dte::initEngine()) {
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
  if (!dte::addComponentFolder(folder.c_str())) {
    LUtils::debugPrintf("Failed to add DarkTree components from \"%s\"\n", folder.c_str());
    if (progress) progress->msgWarning("Failed to add DarkTree components from \"%s\"\n", folder.c_str());
    return false;
  }
  dte::finishRegistration();
  if (progress) progress->msgDebug("DarkTree engine initialized with components from \"%s\"", folder.c_str());
  started.store(true);
  return true;
}

bool engineStarted() { return started.load(); }

void resetEngineStartForTests() { started.store(false); }

} // namespace Simbiont
