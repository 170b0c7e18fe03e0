// The bridge's calls into the host's Ruby: the read-handler method that the
// host's scripts name and the host's message box. They run on the host
// thread, usually from Python code that the host's Ruby called; a Ruby raise
// or throw stops inside them, so it never unwinds a Python or C++ frame.
#pragma once

#include <string>

#include "bindings/ruby_scenexml/ruby_api.h"

namespace TmkLumoCore {

// The method that receives what Python sends; 0 for none.
void SetRubyReadHandler(ID method);
ID RubyReadHandler();

// True on a thread the interpreter knows. Python threads are not, and the
// interpreter must not be entered from them.
bool OnRubyThread();

// Calls the read handler with receiver nil (so a method defined at the top
// level of the host's scripts answers) and one new UTF-8 String of text; the
// method's result and any raise are dropped. Nothing when no handler is set.
void CallRubyReadHandler(const std::string &text);

// UI.messagebox with one new UTF-8 String of text. The text is a value, never
// Ruby source. Nothing when the host has no UI module; a raise is dropped.
void ShowHostMessageBox(const std::string &text);

} // namespace TmkLumoCore
