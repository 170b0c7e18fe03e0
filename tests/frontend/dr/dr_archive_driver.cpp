// Writes and reads distributed-render archives for the Python tests, with the
// Tormak stand-in on PYTHONPATH:
//   dr_archive_driver save XML ARCHIVE     -> "save=0|1"
//   dr_archive_driver load ARCHIVE XMLOUT  -> "load=0|1", "trace=<line>"...,
//                                             then the package's temp folder,
//                                             unpacked packs and search paths
// The pack calls answer the environment's PACK (path), COLL (collection type)
// and SEND (reference) through Tormak.kelutils.set_pack_calls.
#include <Python.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "frontend/dr/xml_dr_scene.h"
#include "scenemodel/text/text_conversion.h"
#include "utils/messages/debug.h"

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  const std::string command = argv[1];
  Py_Initialize();
  if (PyRun_SimpleString("import os\n"
                         "import Tormak.kelutils as k\n"
                         "k.set_pack_calls(os.environ.get('PACK', ''), int(os.environ.get('COLL', '1')),\n"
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
