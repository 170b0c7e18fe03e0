// Asset lookup: an existing path is kept, a relative path or a stored name
// from another machine is found beside the scene or in the asset folder,
// anything else is refused with one warning; a bound folder keeps every read
// inside it; a path to take as given is looked for only inside a bound.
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
  fs::create_directories(root / "scene" / "maps");
  std::ofstream(root / "scene" / "brick.png") << "x";
  std::ofstream(root / "scene" / "maps" / "stone.png") << "x";
  std::ofstream(root / "assets" / "wood.png") << "x";
  std::ofstream(root / "elsewhere.png") << "x";
  setAssetSearchFolders((root / "scene").c_str(), (root / "assets").c_str());

  const std::string existing = (root / "elsewhere.png").string();
  const std::string longPath(600, 'a');
  struct Case {
    std::string given;
    bool found;
    std::string result; // empty: unchanged
  } cases[] = {
      {existing, true, ""},
      {"C:\\maps\\brick.png", true, (root / "scene" / "brick.png").string()},
      {"/old/machine/maps/brick.png", true, (root / "scene" / "brick.png").string()},
      {"D:\\jobs/textures\\wood.png", true, (root / "assets" / "wood.png").string()},
      {"wood.png", true, (root / "assets" / "wood.png").string()},
      {"maps/stone.png", true, (root / "scene" / "maps" / "stone.png").string()},
      {"maps\\stone.png", true, (root / "scene" / "maps" / "stone.png").string()},
      // Another machine's folders are not this one's: only the name counts.
      {"C:\\maps\\stone.png", false, ""},
      {"/old/machine/maps/stone.png", false, ""},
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

// A render slave's job folder as the bound: paths a client's scene names
// outside it are never read, only their relative paths and file names are
// looked for inside.
TEST(AssetPath, ABoundFolderKeepsEveryReadInsideIt) {
  const fs::path root = fs::temp_directory_path() / ("lumo_asset_bound_" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path job = root / "job";
  fs::create_directories(job / "maps");
  std::ofstream(job / "wood.png") << "x";
  std::ofstream(job / "maps" / "deep.png") << "x";
  std::ofstream(root / "secret.png") << "x";
  std::ofstream(root / "wood.png") << "x";
  fs::create_symlink(root / "secret.png", job / "link.png");
  setAssetSearchFolders(job.c_str(), job.c_str());
  setAssetFolderBound(job.c_str());

  struct Case {
    std::string given;
    bool found;
    std::string result; // empty: unchanged
    size_t warnings;
  } cases[] = {
      {(job / "wood.png").string(), true, "", 0},
      {(job / "maps" / "deep.png").string(), true, "", 0},
      // Outside: refused with a warning, then found by name inside.
      {(root / "wood.png").string(), true, (job / "wood.png").string(), 1},
      {(job / ".." / "wood.png").string(), true, (job / "wood.png").string(), 1},
      // Outside and not inside by name: two warnings, nothing read.
      {(root / "secret.png").string(), false, "", 2},
      {(job / ".." / "secret.png").string(), false, "", 2},
      // A link inside that leads out counts as outside.
      {(job / "link.png").string(), false, "", 2},
      {"/etc/passwd", false, "", 2},
      {"..", false, "", 2},
      {"C:\\maps\\wood.png", true, (job / "wood.png").string(), 0},
      {"maps/deep.png", true, (job / "maps" / "deep.png").string(), 0},
      {"maps\\deep.png", true, (job / "maps" / "deep.png").string(), 0},
      // A relative path that climbs out, or a link, is not taken.
      {"../job/../secret.png", false, "", 1},
      {"maps/../../secret.png", false, "", 1},
  };
  for (const Case &c : cases) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s", c.given.c_str());
    RecordingProgress progress;
    EXPECT_EQ(checkAssetPath(buffer, sizeof buffer, &progress), c.found) << c.given;
    EXPECT_EQ(std::string(buffer), c.result.empty() ? c.given : c.result) << c.given;
    EXPECT_EQ(progress.messages.size(), c.warnings) << c.given;
    if (c.warnings == 2) {
      EXPECT_NE(progress.messages[0].text.find("outside the job's folder"), std::string::npos);
    }
  }

  // A file the scene must name exactly (a shader): kept when it exists,
  // else missing without a word (its reader reports the failed open); inside
  // a job it is looked for as every asset, and refused outside.
  struct GivenCase {
    bool bound;
    std::string given;
    AssetLookup answer;
    std::string result; // empty: unchanged
    size_t warnings;
  } givenCases[] = {
      {false, (root / "secret.png").string(), AssetLookup::Found, "", 0},
      {false, (job / "wood.png").string(), AssetLookup::Found, "", 0},
      {false, "C:\\maps\\wood.png", AssetLookup::Missing, "", 0},
      {false, "maps/deep.png", AssetLookup::Missing, "", 0},
      {false, "wood.png", AssetLookup::Missing, "", 0},
      {true, (job / "wood.png").string(), AssetLookup::Found, "", 0},
      {true, "C:\\maps\\wood.png", AssetLookup::Found, (job / "wood.png").string(), 0},
      {true, "maps/deep.png", AssetLookup::Found, (job / "maps" / "deep.png").string(), 0},
      {true, (root / "secret.png").string(), AssetLookup::Refused, "", 2},
      {true, "C:\\secret.png", AssetLookup::Missing, "", 1},
  };
  for (const GivenCase &c : givenCases) {
    setAssetFolderBound(c.bound ? job.c_str() : nullptr);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s", c.given.c_str());
    RecordingProgress progress;
    EXPECT_EQ(lookUpAssetPath(buffer, sizeof buffer, &progress, AssetSearch::AsGiven), c.answer) << c.given;
    EXPECT_EQ(std::string(buffer), c.result.empty() ? c.given : c.result) << c.given;
    EXPECT_EQ(progress.messages.size(), c.warnings) << c.given;
  }
  setAssetFolderBound(job.c_str());

  // A removed job folder leaves nothing to read.
  fs::remove_all(job);
  char gone[512];
  std::snprintf(gone, sizeof gone, "%s", (root / "wood.png").c_str());
  EXPECT_FALSE(checkAssetPath(gone, sizeof gone, nullptr));
  setAssetFolderBound(nullptr);
  EXPECT_TRUE(checkAssetPath(gone, sizeof gone, nullptr));
  setAssetSearchFolders(nullptr, nullptr);
  fs::remove_all(root);
}

} // namespace
