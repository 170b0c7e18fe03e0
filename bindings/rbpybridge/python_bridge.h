// PythonBridge, the Ruby module through which the host's scripts talk to the
// embedded interpreter: imports of the extension's Python modules, messages
// to the Python read handler, the Ruby read handler's name, and small
// utilities (the plug-in folder, hexadecimal numbers, cleaned text, a file
// test). send and load_file raise ThreadError on any Ruby thread but the one
// that loaded the extension; the others may be called from any Ruby thread.
#pragma once

namespace TmkLumoCore {

// Starts Ruby's StringIO and defines the module with its eight functions.
void DefinePythonBridgeModule();

} // namespace TmkLumoCore
