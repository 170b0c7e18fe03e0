// The material file: the library in memory, block sizes, refused writes and
// replacing a file whole (reads and the XML text: test_material_records.py).
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "scenemodel/files/kelmat_file.h"
#include "tests/scenemodel/archive_bytes.h"
#include "tests/scenemodel/material_tree.h"
#include "tests/support/test_files.h"

namespace kelmat_test {

using namespace TmkLumoCore;
using materialtree::Layered;
using Path = std::filesystem::path;

// The whole file as WriteToFile would store it, but in memory. A refused write is reported here
// and the caller still gets whatever reached the stream.
std::string FileBytes(const KelMatFile &file) {
  std::ostringstream out;
  EXPECT_TRUE(file.Write(out));
  return out.str();
}

void Put(const Path &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Shows whether a failed write left a temporary or a partial file beside the target.
size_t Entries(const Path &dir) {
  return size_t(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

TEST(KelMatFile, TheLibraryInMemory) {
  KelMatFile file;
  // Two names differ only in case, so the lookups below show both how names are matched and which
  // of two matches wins.
  auto brick = Layered(L"Brick", {}), second = Layered(L"brick", {}), wall = Layered(L"Wall", {});
  for (auto &m : {brick, second, wall}) EXPECT_TRUE(file.AddMaterial(m));
  EXPECT_EQ(file.GetMaterialCount(), 3u);
  std::shared_ptr<BaseMaterial> out = wall;
  // Case is ignored and the first match wins: "BRICK" fits materials 0 and 1, and material 0 comes
  // back in place of the wall that `out` held.
  EXPECT_TRUE(file.GetMaterialByName(L"BRICK", out));
  EXPECT_EQ(out, brick);
  EXPECT_EQ(file.FindMaterialIndex(L"wall"), 2);
  EXPECT_EQ(file.FindMaterialIndex(L"Stone"), -1);
  EXPECT_FALSE(file.GetMaterialByName(L"Stone", out));
  // Indexes run from 0 to 2, so the count itself is already out of range. Neither failed lookup
  // touches `out`, as the next line checks.
  EXPECT_FALSE(file.GetMaterial(3, out));
  EXPECT_EQ(out, brick);
  EXPECT_TRUE(file.GetMaterial(1, out));
  EXPECT_EQ(out, second);
  // Names are appended to what the vector holds, so a caller who wants just the library's names
  // must pass an empty one.
  std::vector<std::wstring> names = {L"before"};
  EXPECT_TRUE(file.GetMaterialNames(names));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"before", L"Brick", L"brick", L"Wall"}));
}

TEST(KelMatFile, RecordsFillWholeBlocks) {
  // A layered material without layers takes 44 bytes and its name with its
  // kind code: a name of 4052 characters fills one block exactly.
  for (const auto &[nameLength, blocks] : std::vector<std::pair<size_t, unsigned>>{{4052, 1}, {4053, 2}, {1, 1}}) {
    KelMatFile file;
    file.AddMaterial(Layered(std::wstring(nameLength, L'x'), {}));
    const std::string bytes = FileBytes(file);
    // 12 bytes of header come before the blocks. A name of 4053 characters makes 44 + 4053 = 4097
    // bytes, one too many for a single block.
    ASSERT_EQ(bytes.size(), 12 + 4096 * size_t(blocks)) << nameLength;
    // Version word (major 0, minor 3), a material count of 1 and the number of blocks, each four
    // bytes with the low byte first. The explicit length 8 keeps the zeros in the string.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\0\0\3\0\1\0\0\0", 8) + char(blocks) + std::string(3, '\0'));
    EXPECT_EQ(bytes.substr(12, 4), std::string("\1\0\0\0", 4));
    // The filler is zero.
    EXPECT_EQ(bytes.back(), '\0');
    KelMatFile back;
    std::istringstream in(bytes);
    ASSERT_TRUE(back.Read(in));
    std::shared_ptr<BaseMaterial> m;
    ASSERT_TRUE(back.GetMaterial(0, m));
    // With 4053 characters the record crosses into the second block, so the full length comes back
    // only if Read joins the blocks.
    EXPECT_EQ(m->name.size(), nameLength);
  }
}

TEST(KelMatFile, WritesThatCannotBeBuiltWriteNothing) {
  const Path dir = ScratchDir("kelmat");
  const Path target = dir / "library.kelmat";
  Put(target, "previous");
  KelMatFile empty, withHole, withoutBase;
  withHole.AddMaterial(Layered(L"A", {}));
  // The null has to stay in the list: if AddMaterial dropped it, the library would hold just "A"
  // and Write would succeed.
  withHole.AddMaterial(nullptr);
  // A bump material needs a base material for its record, and this one has none.
  withoutBase.AddMaterial(std::make_shared<MaterialBump>());
  for (const KelMatFile *file : {&empty, &withHole, &withoutBase}) {
    std::ostringstream out;
    EXPECT_FALSE(file->Write(out));
    // Nothing at all may reach the stream, not even the header or the good material "A" that comes
    // before the hole.
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(file->WriteToFile(target.wstring()));
    EXPECT_EQ(LumoTest::readFile(target.string()), "previous");
    EXPECT_FALSE(file->WriteToFile((dir / "new.kelmat").wstring()));
  }
  // Only the target from the start: the refused writes created neither new.kelmat nor a temporary.
  EXPECT_EQ(Entries(dir), 1u);
}

TEST(KelMatFile, AWriteThatFailsLeavesTheOldFile) {
  const Path dir = ScratchDir("kelmat");
  const Path target = dir / "library.kelmat";
  KelMatFile first;
  first.AddMaterial(Layered(L"First", {}));
  ASSERT_TRUE(first.WriteToFile(target.wstring()));
  const std::string old = LumoTest::readFile(target.string());
  ASSERT_EQ(old.size(), 4108u);

  // Two blocks do not fit under a file-size limit of one and a half.
  KelMatFile bigger;
  // 44 + 5000 bytes need two blocks, so the file would be 12 + 8192 = 8204 bytes long.
  bigger.AddMaterial(Layered(std::wstring(5000, L'y'), {}));
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  rlimit small = was;
  // Only the soft limit goes down. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards.
  small.rlim_cur = 6000;
  // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error that WriteToFile can report.
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked only after the limit and the handler are restored, so the limit
  // cannot affect the test's own output.
  const bool written = bigger.WriteToFile(target.wstring());
  ::setrlimit(RLIMIT_FSIZE, &was);
  std::signal(SIGXFSZ, handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(LumoTest::readFile(target.string()), old);
  EXPECT_EQ(Entries(dir), 1u);

  // The same library goes through once the limit is gone, which shows that the limit was what
  // stopped it and that a longer file can replace a shorter one.
  ASSERT_TRUE(bigger.WriteToFile(target.wstring()));
  EXPECT_EQ(LumoTest::readFile(target.string()).size(), 12u + 2 * 4096);
  EXPECT_FALSE(bigger.WriteToFile((dir / "no-such-folder" / "x.kelmat").wstring()));
  EXPECT_EQ(Entries(dir), 1u);
}

} // namespace kelmat_test
