// ToRuby, the built-in Python module through which the extension's Python
// code talks to the host's Ruby: messages to the Ruby read handler, error
// texts to the host's message box, the read handler that Python registers,
// and the bridge's folders. Host thread only, with the interpreter lock.
#pragma once

#include <Python.h>

namespace TmkLumoCore {

// Adds ToRuby to the interpreter's built-in modules; before it starts.
bool RegisterToRubyModule();

// The handler that Python registered with add_read_handler (borrowed), or
// null.
PyObject *PythonReadHandler();

} // namespace TmkLumoCore
