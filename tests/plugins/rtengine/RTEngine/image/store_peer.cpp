// The second engine process of the sample-store tests: joins the store a
// test made (its name suffix and image size on the command line) and files
// its half of the samples, or prints a tile pattern table's bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "plugins/rtengine/RTEngine/image/sub_sample_store.h"
#include "plugins/rtengine/RTEngine/image/tile_patterns.h"
#include "tests/plugins/rtengine/RTEngine/image/store_samples.h"

using namespace LUtils;

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == "patterns") {
    TilePatternTable table;
    table.build(std::atoi(argv[2]));
    for (uint8_t b : table.bytes()) std::printf("%02x", b);
    std::printf("\n");
    return 0;
  }
  if (argc != 5 || std::string(argv[1]) != "share") return 1;
  const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
  buildTilePatterns(((w + 7) / 8) * ((h + 7) / 8));
  SubSampleStore store;
  store.setNameSuffix(argv[2]);
  if (!store.enableSharing(true, false)) return 2;
  store.resize(w, h);
  if (!store.lock(2000)) return 3;
  storetest::fileHalf(store, w, h, 1);
  store.unlock();
  return 0;
}
