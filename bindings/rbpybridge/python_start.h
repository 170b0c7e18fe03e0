// Start of the embedded interpreter inside the host process: ToRuby as a
// built-in module and a module search path of the bridge's own folders only.
// Host thread only; the host thread keeps the interpreter lock afterwards.
#pragma once

namespace TmkLumoCore {

// Starts the interpreter once; true when it runs. When the installation
// cannot be found the interpreter is left unstarted and the bridge's Python
// functions do nothing, where the interpreter's own start would end the
// host's process.
bool StartPython();

// True once StartPython succeeded.
bool PythonReady();

} // namespace TmkLumoCore
