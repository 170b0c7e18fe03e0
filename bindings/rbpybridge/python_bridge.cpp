// The Ruby module PythonBridge and its eight module functions.
#include <Python.h>

#include "bindings/rbpybridge/python_bridge.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "bindings/rbpybridge/bridge_paths.h"
#include "bindings/rbpybridge/host_ruby.h"
#include "bindings/rbpybridge/module_name.h"
#include "bindings/rbpybridge/python_start.h"
#include "bindings/rbpybridge/to_ruby.h"
#include "bindings/ruby_scenexml/debug_trace.h"
#include "bindings/ruby_scenexml/ruby_api.h"
#include "bindings/ruby_scenexml/ruby_protect.h"
#include "bindings/ruby_scenexml/ruby_values.h"
#include "frontend/python/gil_guard.h"
#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

namespace {

const char *const kProductTitle = "Lumo for Sketchup";
const char *const kLoadFailedText =
    "Lumo for Sketchup was not able load, because it could not locate all dependent files";

// Prints the pending Python exception with its traceback and clears it. Unlike
// PyErr_Print, a SystemExit raised by the extension's code does not end the
// host's process.
void PrintPythonError() {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (!type) return;
  PyErr_NormalizeException(&type, &value, &traceback);
  PyErr_Display(type, value, traceback);
  Py_XDECREF(type);
  Py_XDECREF(value);
  Py_XDECREF(traceback);
}

// Eight lower-case hexadecimal digits, as "%08x" gives them.
VALUE HexString(uint32_t bits) {
  static const char digits[] = "0123456789abcdef";
  char hex[8];
  for (int i = 0; i < 8; ++i) hex[i] = digits[(bits >> (28 - 4 * i)) & 0xF];
  return rb_utf8_str_new(hex, 8);
}

void SendToPython(const std::string &text) {
  if (!PythonReady()) return;
  GILGuard lock;
  PyObject *handler = PythonReadHandler();
  if (!handler) return;
  // The handler may replace itself while it runs.
  Py_INCREF(handler);
  PyObjectRef args(Py_BuildValue("(s)", text.c_str()));
  PyObjectRef result(args.get() ? PyObject_Call(handler, args.get(), nullptr) : nullptr);
  if (!result.get()) PrintPythonError();
  result.reset();
  args.reset();
  Py_DECREF(handler);
}

// Initialises the core with the host's window toolkit once "init" is in.
bool InitLumo() {
  PyObjectRef pylumo(PyImport_ImportModule("PyLumo"));
  PyObjectRef started(pylumo.get() ? PyObject_CallMethod(pylumo.get(), "init_lumo", "s", kProductTitle) : nullptr);
  if (!started.get()) {
    PrintPythonError();
    return false;
  }
  return PyObject_IsTrue(started.get()) == 1;
}

// The host thread holds the interpreter lock from start-up on, so the import
// takes none. A name that is no dotted module name never reaches the
// interpreter, and neither does any name when the interpreter did not start.
void LoadModule(const std::string &name) {
  if (!PythonReady() || !IsDottedModuleName(name)) {
    ShowHostMessageBox(kLoadFailedText);
    return;
  }
  PyObjectRef module(PyImport_ImportModule(name.c_str()));
  if (!module.get()) {
    PrintPythonError();
    ShowHostMessageBox(kLoadFailedText);
    return;
  }
  module.reset();
  if (name == "init" && !InitLumo()) ShowHostMessageBox(kLoadFailedText);
}

bool PathExists(const std::string &bytes) {
  const std::string path = WideToUtf8(Utf8OrAnsiToWide(bytes));
  if (path.empty()) return false;
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::string StringBytes(VALUE text) { return std::string(RSTRING_PTR(text), static_cast<size_t>(RSTRING_LEN(text))); }

// The functions convert their arguments before any C++ object exists, so a
// conversion's raise unwinds no C++ frame; their C++ work runs in
// RunModuleFunction.

// The thread that started the interpreter keeps its lock for good. Another
// Ruby thread would wait for that lock while holding Ruby's, and the host
// thread, waiting for Ruby's, would never give it: the whole process would
// stop, its signals unhandled. Such a call raises ThreadError instead.
void RefuseForeignThread(const char *function) {
  if (PythonReady() && !PyGILState_Check())
    rb_raise(rb_eThreadError,
             "PythonBridge.%s is called from a Ruby thread other than the one that loaded rbpybridge, which holds the "
             "embedded Python",
             function);
}

// A function of one text whose answer is nil, false for a nil argument.
VALUE WithText(VALUE text, void (*work)(const std::string &)) {
  if (NIL_P(text)) return Qfalse;
  StringValue(text);
  return RunModuleFunction([text, work] {
    work(StringBytes(text));
    return Qnil;
  });
}

VALUE BridgeSend(VALUE, VALUE text) {
  RefuseForeignThread("send");
  return WithText(text, SendToPython);
}

VALUE BridgeSetReadHandler(VALUE, VALUE name) {
  if (NIL_P(name)) return Qfalse;
  StringValue(name);
  SetRubyReadHandler(rb_intern_str(name));
  return Qnil;
}

VALUE BridgeLoadFile(VALUE, VALUE name) {
  RefuseForeignThread("load_file");
  return WithText(name, LoadModule);
}

VALUE BridgeLumopluginPath(VALUE) {
  return RunModuleFunction([] { return NarrowToRubyString(ModuleFolderOf(BridgeModulePath()) + "/lumoplugins"); });
}

VALUE BridgeFloatToHex(VALUE, VALUE number) {
  const float single = static_cast<float>(rb_num2dbl(number));
  uint32_t bits = 0;
  memcpy(&bits, &single, sizeof bits);
  return HexString(bits);
}

// NUM2INT raises RangeError outside the signed 32-bit range, also for a
// Fixnum, which holds 62 bits here.
VALUE BridgeIntToHex(VALUE, VALUE number) { return HexString(static_cast<uint32_t>(NUM2INT(number))); }

VALUE BridgeStripInvalidChars(VALUE, VALUE text) {
  if (NIL_P(text)) return Qfalse;
  StringValue(text);
  const auto *bytes = reinterpret_cast<const unsigned char *>(RSTRING_PTR(text));
  const long size = RSTRING_LEN(text);
  long kept = 0;
  while (kept < size && bytes[kept] >= 0x20 && bytes[kept] != 0x7F) ++kept;
  return rb_utf8_str_new(RSTRING_PTR(text), kept);
}

VALUE BridgeDoesFileExist(VALUE, VALUE path) {
  if (!RB_TYPE_P(path, T_STRING) || RSTRING_LEN(path) == 0) return Qnil;
  return RunModuleFunction([path] { return PathExists(StringBytes(path)) ? INT2FIX(1) : Qnil; });
}

VALUE RequireStringIO(VALUE) { return rb_require("stringio"); }

} // namespace

void DefinePythonBridgeModule() {
  ruby_init();
  if (ProtectRuby(RequireStringIO, Qnil, nullptr)) {
    rb_set_errinfo(Qnil);
    DebugTrace("[rbpybridge] stringio did not load\n");
  }
  const VALUE module = rb_define_module("PythonBridge");
  rb_define_module_function(module, "send", BridgeSend, 1);
  rb_define_module_function(module, "set_read_handler", BridgeSetReadHandler, 1);
  rb_define_module_function(module, "load_file", BridgeLoadFile, 1);
  rb_define_module_function(module, "lumoplugin_path", BridgeLumopluginPath, 0);
  rb_define_module_function(module, "float_to_hex", BridgeFloatToHex, 1);
  rb_define_module_function(module, "int_to_hex", BridgeIntToHex, 1);
  rb_define_module_function(module, "strip_invalid_chars", BridgeStripInvalidChars, 1);
  rb_define_module_function(module, "DoesFileExist", BridgeDoesFileExist, 1);
}

} // namespace TmkLumoCore
