// Asset lookup: an existing path is kept, a stored name from another machine
// is found beside the scene or in the asset folder, anything else is refused
// with one warning.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "lumo/geometry/render_services.h"
#include "tests/support/render_fixtures.h"

using namespace render_fixtures;
namespace fs = std::filesystem;

namespace {

TEST(AssetPath, ResolvesStoredNamesBesideTheSceneOrInTheAssetFolder) {
  const fs::path root = fs::temp_directory_path() / ("lumo_asset_path_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "scene");
  fs::create_directories(root / "assets");
  std::ofstream(root / "scene" / "brick.png") << "x";
  std::ofstream(root / "assets" / "wood.png") << "x";
  std::ofstream(root / "elsewhere.png") << "x";
  setAssetSearchFolders((root / "scene").c_str(), (root / "assets").c_str());

  const std::string existing = (root / "elsewhere.png").string();
  const std::string longPath(600, 'a');
  struct Case {
    std::string given;
    bool found;
    std::string result;  // empty: unchanged
  } cases[] = {
      {existing, true, ""},
      {"C:\\maps\\brick.png", true, (root / "scene" / "brick.png").string()},
      {"/old/machine/maps/brick.png", true, (root / "scene" / "brick.png").string()},
      {"D:\\jobs/textures\\wood.png", true, (root / "assets" / "wood.png").string()},
      {"wood.png", true, (root / "assets" / "wood.png").string()},
      {"C:\\maps\\missing.png", false, ""},
      {"C:\\maps\\", false, ""},
      {longPath, false, ""},
  };
  for (const Case &c : cases) {
    char buffer[512];
    // Callers cut the name to the buffer.
    const size_t n = std::min(c.given.size(), sizeof buffer - 1);
    std::memcpy(buffer, c.given.data(), n);
    buffer[n] = 0;
    const std::string before = buffer;
    RecordingProgress progress;
    EXPECT_EQ(checkAssetPath(buffer, sizeof buffer, &progress), c.found) << c.given;
    EXPECT_EQ(std::string(buffer), c.result.empty() ? before : c.result) << c.given;
    EXPECT_EQ(progress.messages.size(), c.found ? 0u : 1u) << c.given;
  }

  // A found path longer than the buffer is not cut: the name counts as missing.
  char small[24] = "C:\\maps\\brick.png";
  RecordingProgress progress;
  EXPECT_FALSE(checkAssetPath(small, sizeof small, &progress));
  EXPECT_STREQ(small, "C:\\maps\\brick.png");
  EXPECT_EQ(progress.messages.size(), 1u);
  // An unterminated buffer is refused without reading past it.
  char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_FALSE(checkAssetPath(full, sizeof full, nullptr));

  setAssetSearchFolders(nullptr, nullptr);
  fs::remove_all(root);
}

} // namespace
