// Scratch files of a fuzz harness whose reader takes a path: one private
// folder per process, removed at exit.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_files {

inline const std::string &scratchFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-fuzz-XXXXXX").string();
    if (!::mkdtemp(&pattern[0])) std::abort();
    static const std::string kept = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(kept, ignored);
    });
    return pattern;
  }();
  return folder;
}

inline std::string scratchPath(const char *name) { return scratchFolder() + "/" + name; }

// The bytes as the scratch file `name`; its path.
inline std::string writeScratch(const char *name, const uint8_t *data, size_t size) {
  const std::string path = scratchPath(name);
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

} // namespace fuzz_files
