// The plug-in's binding to the procedural-shader kit: the once-per-process
// engine start-up, the frame's shader instance, and the one lock every kit
// call of the binding takes. Start-up, opening and closing run at frame
// start and end (one thread); the lock is taken from any. The kit may throw:
// nothing here lets an exception out.
#pragma once

#include <mutex>
#include <string>

namespace LUtils {
class ProgressCallback;
}

namespace dte {
class DTE_Instance;
}

namespace Simbiont {

// Serialises every kit call except the evaluations of a multi-thread instance.
std::mutex &kitLock();

// The component folder of a library at `libraryPath`: its folder followed by
// "/DTE_Components"; false when the path names no folder.
bool componentFolderOf(const std::string &libraryPath, std::string &folder);

// Starts the engine with the components beside `libraryPath` unless a start-up
// already succeeded in this process; messages go to the debug sink and, when
// given, the callback. True once the engine runs.
bool startEngine(const std::string &libraryPath, LUtils::ProgressCallback *progress);
// The frame's shader: an instance for `threads` render threads with the file
// at `path` loaded into it (nothing loaded for a null path), and the kit's
// status of it (0 when anything failed). Logs the instance's creation.
struct FrameShader {
  dte::DTE_Instance *instance = nullptr;
  int status = 0;
};
FrameShader openShader(int threads, const char *path, LUtils::ProgressCallback *progress);
// Destroys the instance, if any, and forgets it.
void closeShader(dte::DTE_Instance *&instance);
// The line that tells how the shader `file` loaded.
void logLoadStatus(int status, const char *file, LUtils::ProgressCallback *progress);

// Whether a start-up has succeeded (for tests).
bool engineStarted();
// Forgets the start-up (for tests that start again in one process).
void resetEngineStartForTests();

} // namespace Simbiont
