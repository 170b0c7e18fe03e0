// Fuzz harness: the distributed-render settings text (distributed.conf).
#include <cstdint>
#include <cstdlib>

#include "lumo/dr_settings.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path = fuzz_files::writeScratch("distributed.conf", data, size);
  LUtils::LumoDRSettings s;
  LUtils::readDRSettings(path.c_str(), s);
  // No text sets a limit the transport cannot work with.
  if (s.maxFrameBytes == 0 || s.maxSceneBytes == 0 || s.receiveTimeoutMs <= 0 || s.minReceiveRate == 0 ||
      s.idleTimeoutMs <= 0 || s.slaveFinishTimeoutMs <= 0)
    std::abort();
  return 0;
}
