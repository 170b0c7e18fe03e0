// Test helpers: the written bytes of an archive, and a fresh scratch folder
// named after the running test.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "scenemodel/archive/quick_archive.h"

inline std::vector<unsigned char> WrittenBytes(const TmkLumoCore::QuickArchive &a) {
  std::vector<unsigned char> out;
  for (unsigned p = 0; p < a.WritePosition(); ++p)
    out.push_back(static_cast<unsigned char>((*a.BlockAt(p >> 12))[p & 0xFFF]));
  return out;
}

inline std::filesystem::path ScratchDir(const std::string &area) {
  auto dir = std::filesystem::temp_directory_path() /
             ("scenemodel-" + area + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}
