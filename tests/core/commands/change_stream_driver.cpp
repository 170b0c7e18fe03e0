// Writes the change stream of a small recorded batch to the file named by
// the first argument, for the Python reader test.
#include <cstdio>
#include <vector>

#include "tests/core/commands/change_fixtures.h"

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  change_fixtures::SceneWorld w;
  change_fixtures::recordBatch(w);
  uint32_t next = 0;
  LUtils::CommandQueue *q = w.scene->getCommandQueue();
  const int64_t size = q->copySceneChangesToBuffer(nullptr, 0, &next);
  std::vector<unsigned char> buf(static_cast<size_t>(size));
  const int64_t written = q->copySceneChangesToBuffer(buf.data(), 0, &next);
  if (written != size) return 1;
  FILE *f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  const bool ok = std::fwrite(buf.data(), 1, buf.size(), f) == buf.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
