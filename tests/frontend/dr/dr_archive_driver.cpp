// Writes and reads distributed-render archives for the Python tests, with the
// Tormak stand-in on PYTHONPATH:
//   dr_archive_driver save XML ARCHIVE     -> "save=0|1"
//   dr_archive_driver load ARCHIVE XMLOUT  -> "load=0|1", "trace=<line>"...,
//                                             then the package's temp folder,
//                                             unpacked packs and search paths
// The pack calls answer the environment's PACK (path), COLL (collection type)
// and SEND (reference) through Tormak.kelutils.set_pack_calls.
// With --serve alone the commands come from stdin
// (tests/support/probe_server.h); the server starts the interpreter and
// imports the package once, and each command, forked from it, sets its pack
// calls, runs and ends the interpreter as a program of its own would.
#include <Python.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "frontend/dr/xml_dr_scene.h"
#include "scenemodel/text/text_conversion.h"
#include "tests/support/probe_server.h"
#include "utils/messages/debug.h"

namespace {

bool StartPython() {
  Py_Initialize();
  return PyRun_SimpleString("import os\n"
                            "import Tormak.kelutils as k\n") == 0;
}

// os.environ is the interpreter's copy of the environment at its start; a
// served command's variables are its own.
bool TakeVariables() {
  PyObject *os = PyImport_ImportModule("os");
  PyObject *environ = os ? PyObject_GetAttrString(os, "environ") : nullptr;
  bool ok = environ != nullptr;
  for (const char *name : {"PACK", "COLL", "SEND"}) {
    if (!ok) break;
    if (const char *value = std::getenv(name)) {
      PyObject *text = PyUnicode_DecodeFSDefault(value);
      ok = text && PyMapping_SetItemString(environ, name, text) == 0;
      Py_XDECREF(text);
    } else if (PyMapping_HasKeyString(environ, name)) {
      ok = PyMapping_DelItemString(environ, name) == 0;
    }
  }
  Py_XDECREF(environ);
  Py_XDECREF(os);
  return ok;
}

int Run(int argc, char **argv) {
  if (argc != 4) return 2;
  const std::string command = argv[1];
  if (!TakeVariables() ||
      PyRun_SimpleString("k.set_pack_calls(os.environ.get('PACK', ''), int(os.environ.get('COLL', '1')),\n"
                         "                 os.environ.get('SEND'))\n") != 0)
    return 3;
  int rc = 0;
  if (command == "save") {
    TmkLumoCore::XMLDRScene scene(TmkLumoCore::Utf8OrAnsiToWide(argv[2]));
    std::printf("save=%d\n", scene.SaveToFile(TmkLumoCore::Utf8OrAnsiToWide(argv[3])) ? 1 : 0);
  } else if (command == "load") {
    LUtils::DebugCapture capture;
    TmkLumoCore::XMLDRScene scene(TmkLumoCore::Utf8OrAnsiToWide(argv[3]));
    std::printf("load=%d\n", scene.LoadFromFile(TmkLumoCore::Utf8OrAnsiToWide(argv[2])) ? 1 : 0);
    std::istringstream lines(capture.text());
    for (std::string line; std::getline(lines, line);) std::printf("trace=%s\n", line.c_str());
    std::fflush(stdout);
    PyRun_SimpleString("print('temp=' + k.getTempDir())\n"
                       "print('extracted=' + repr(k._extracted))\n"
                       "print('search=' + repr(k.FileFinder.search_paths), flush=True)\n");
  } else {
    rc = 2;
  }
  std::fflush(stdout);
  Py_FinalizeEx();
  return rc;
}

} // namespace

int main(int argc, char **argv) {
  if (!probeserver::Serving(argc, argv)) return StartPython() ? Run(argc, argv) : 3;
  // The objects of the start-up are left out of every later collection: a
  // command's collections then no longer write to their pages, each one of
  // which the child would copy (in the sanitizer tree the suite took 4% fewer
  // page faults and some 8% less CPU time).
  if (!StartPython() || PyRun_SimpleString("import gc\ngc.freeze()\n") != 0) return 3;
  const int rc = probeserver::Serve(argv[0], [](int n, char **args) {
    PyOS_AfterFork_Child();
    return Run(n, args);
  });
  Py_FinalizeEx();
  return rc;
}
