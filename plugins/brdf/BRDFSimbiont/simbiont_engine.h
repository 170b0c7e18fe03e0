// The plug-in's binding to the procedural-shader kit: the once-per-process
// engine start-up and the one lock every kit call of the binding takes.
// Start-up runs at frame start (one thread); the lock is taken from any.
#pragma once

#include <mutex>
#include <string>

namespace LUtils {
class ProgressCallback;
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
// Whether a start-up has succeeded (for tests).
bool engineStarted();
// Forgets the start-up (for tests that start again in one process).
void resetEngineStartForTests();

} // namespace Simbiont
