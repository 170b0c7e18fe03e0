// Fuzz harness: distributed-render archive files as a slave receives them:
// the block dump, the scene record (whose XML is written) and the pack
// record (whose pack is written and unpacked, or whose reference is
// registered) through the Tormak stand-in, with small pack limits.
#include <Python.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "frontend/dr/temp_folder.h"
#include "frontend/dr/xml_dr_scene.h"
#include "scenemodel/text/text_conversion.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/support/build_paths.h"

namespace {

void stopPython() {
  const std::string folder = TmkLumoCore::WideToUtf8(TmkLumoCore::getTempFolder());
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  Py_FinalizeEx();
}

// Empties the package's temporary folder, where packs unpack.
void emptyTempFolder() {
  const std::string folder = TmkLumoCore::WideToUtf8(TmkLumoCore::getTempFolder());
  std::error_code ignored;
  if (folder.empty()) return;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  ::setenv("PYTHONPATH", LumoTest::inBuild(TORMAK_PARENT).c_str(), 1);
  Py_Initialize();
  if (PyRun_SimpleString("import Tormak.kelutils as k\nk.set_pack_limits(1 << 20, 64)\n") != 0) std::abort();
  std::atexit(stopPython);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string archive = fuzz_files::writeScratch("scene.tmp", data, size);
  TmkLumoCore::XMLDRScene scene(TmkLumoCore::Utf8OrAnsiToWide(fuzz_files::scratchPath("scene.xml")));
  scene.LoadFromFile(TmkLumoCore::Utf8OrAnsiToWide(archive));
  emptyTempFolder();
  // What the package remembers of each load would grow without end.
  PyRun_SimpleString("k.FileFinder.search_paths[:] = []\nk._extracted[:] = []\n");
  return 0;
}
