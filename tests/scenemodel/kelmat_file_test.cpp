// The material file: the library in memory, block sizes, refused writes and
// reads, replacing a file whole, the open mode and the XML text.
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "archive_bytes.h"
#include "record_builder.h"
#include "scenemodel/files/kelmat_file.h"
#include "scenemodel/materials/material_asset_layouts.h"
#include "tests/scenemodel/material_tree.h"
#include "tests/support/test_files.h"

namespace kelmat_test {

using namespace TmkLumoCore;
using materialtree::Layered;
using Path = std::filesystem::path;

// Expects success, so it is meant for libraries that can be written. Its result is also the raw
// material from which the read cases below are cut and put together.
std::string FileBytes(const KelMatFile &file) {
  std::ostringstream out;
  EXPECT_TRUE(file.Write(out));
  return out.str();
}

// The temporary stream closes at the end of the statement, so the file is complete when the next
// call opens it.
void Put(const Path &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

size_t Entries(const Path &dir) {
  return size_t(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

// A library of one layered material named "Kept", to see a failed read
// leave the list alone.
KelMatFile KeptLibrary() {
  KelMatFile file;
  file.AddMaterial(Layered(L"Kept", {BRDFKind::Diffuse}));
  return file;
}

// Starts from an empty vector because GetMaterialNames appends. The names stand for the whole list
// when a test asks whether a read changed it.
std::vector<std::wstring> NamesOf(const KelMatFile &file) {
  std::vector<std::wstring> names;
  file.GetMaterialNames(names);
  return names;
}

TEST(KelMatFile, TheLibraryInMemory) {
  KelMatFile file;
  // "Brick" and "brick" are both accepted: adding does not reject a name that differs only in case
  // from one already there.
  auto brick = Layered(L"Brick", {}), second = Layered(L"brick", {}), wall = Layered(L"Wall", {});
  for (auto &m : {brick, second, wall}) EXPECT_TRUE(file.AddMaterial(m));
  EXPECT_EQ(file.GetMaterialCount(), 3u);
  std::shared_ptr<BaseMaterial> out = wall;
  EXPECT_TRUE(file.GetMaterialByName(L"BRICK", out));
  EXPECT_EQ(out, brick);
  // The index is zero-based and found without regard to case; -1 stands for no match.
  EXPECT_EQ(file.FindMaterialIndex(L"wall"), 2);
  EXPECT_EQ(file.FindMaterialIndex(L"Stone"), -1);
  EXPECT_FALSE(file.GetMaterialByName(L"Stone", out));
  // The count is 3, so index 3 is the first one out of range.
  EXPECT_FALSE(file.GetMaterial(3, out));
  EXPECT_EQ(out, brick);
  // By index, the second "brick" can be reached; by name, the first one hides it.
  EXPECT_TRUE(file.GetMaterial(1, out));
  EXPECT_EQ(out, second);
  std::vector<std::wstring> names = {L"before"};
  EXPECT_TRUE(file.GetMaterialNames(names));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"before", L"Brick", L"brick", L"Wall"}));
}

TEST(KelMatFile, RecordsFillWholeBlocks) {
  // A layered material without layers takes 44 bytes and its name with its
  // kind code: a name of 4052 characters fills one block exactly.
  for (const auto &[nameLength, blocks] : std::vector<std::pair<size_t, unsigned>>{{4052, 1}, {4053, 2}, {1, 1}}) {
    KelMatFile file;
    // The three lengths give 4096, 4097 and 45 bytes with the 44 fixed ones: an exact fit, one
    // byte over, and a block that is mostly filler.
    file.AddMaterial(Layered(std::wstring(nameLength, L'x'), {}));
    const std::string bytes = FileBytes(file);
    ASSERT_EQ(bytes.size(), 12 + 4096 * size_t(blocks)) << nameLength;
    // The last four bytes of the header are the block count, low byte first; the counts here are 1
    // and 2, so one char holds them.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\0\0\3\0\1\0\0\0", 8) + char(blocks) + std::string(3, '\0'));
    // The first block opens with the kind code of the layered material, ahead of its record.
    EXPECT_EQ(bytes.substr(12, 4), std::string("\1\0\0\0", 4));
    // The filler is zero.
    EXPECT_EQ(bytes.back(), '\0');
    KelMatFile back;
    std::istringstream in(bytes);
    ASSERT_TRUE(back.Read(in));
    std::shared_ptr<BaseMaterial> m;
    ASSERT_TRUE(back.GetMaterial(0, m));
    EXPECT_EQ(m->name.size(), nameLength);
  }
}

TEST(KelMatFile, WritesThatCannotBeBuiltWriteNothing) {
  const Path dir = ScratchDir("kelmat");
  const Path target = dir / "library.kelmat";
  Put(target, "previous");
  // Three reasons for refusal: no materials, a null among the materials, and a material whose own
  // record cannot be built.
  KelMatFile empty, withHole, withoutBase;
  withHole.AddMaterial(Layered(L"A", {}));
  withHole.AddMaterial(nullptr);
  withoutBase.AddMaterial(std::make_shared<MaterialBump>());
  for (const KelMatFile *file : {&empty, &withHole, &withoutBase}) {
    std::ostringstream out;
    EXPECT_FALSE(file->Write(out));
    // A caller's stream stays untouched, so Write must find out that every record can be built
    // before it sends the header.
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(file->WriteToFile(target.wstring()));
    EXPECT_EQ(LumoTest::readFile(target.string()), "previous");
    // Where no file existed, a refused write must not leave an empty or partial one.
    EXPECT_FALSE(file->WriteToFile((dir / "new.kelmat").wstring()));
  }
  EXPECT_EQ(Entries(dir), 1u);
}

TEST(KelMatFile, AWriteThatFailsLeavesTheOldFile) {
  const Path dir = ScratchDir("kelmat");
  const Path target = dir / "library.kelmat";
  KelMatFile first;
  first.AddMaterial(Layered(L"First", {}));
  ASSERT_TRUE(first.WriteToFile(target.wstring()));
  const std::string old = LumoTest::readFile(target.string());
  // 12 bytes of header and one block of 4096.
  ASSERT_EQ(old.size(), 4108u);

  // Two blocks do not fit under a file-size limit of one and a half.
  KelMatFile bigger;
  bigger.AddMaterial(Layered(std::wstring(5000, L'y'), {}));
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  rlimit small = was;
  // Between the old file's 4108 bytes and the 8204 that the new one needs, so the write can start
  // but not finish.
  small.rlim_cur = 6000;
  // By default SIGXFSZ would end the test process; ignored, the failing write returns an error
  // instead. The old handler is kept so that it can be put back.
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = bigger.WriteToFile(target.wstring());
  ::setrlimit(RLIMIT_FSIZE, &was);
  // Limit and handler are both back before the checks, so what follows runs under normal
  // conditions.
  std::signal(SIGXFSZ, handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(LumoTest::readFile(target.string()), old);
  EXPECT_EQ(Entries(dir), 1u);

  ASSERT_TRUE(bigger.WriteToFile(target.wstring()));
  EXPECT_EQ(LumoTest::readFile(target.string()).size(), 12u + 2 * 4096);
  // Missing folders are not created, and the count below shows that no stray file was left either.
  EXPECT_FALSE(bigger.WriteToFile((dir / "no-such-folder" / "x.kelmat").wstring()));
  EXPECT_EQ(Entries(dir), 1u);
}

TEST(KelMatFile, ReadsThatFailLeaveTheList) {
  KelMatFile source;
  auto brick = Layered(L"Brick", {BRDFKind::Diffuse});
  source.AddMaterial(brick);
  const std::string good = FileBytes(source);
  // Everything after the version word and the material count: the block count and the padded
  // block. Putting another 8-byte header in front changes just those two values.
  const std::string blocks = good.substr(8);
  // The kind code and the record as minor 2 stores them.
  QuickArchive entry(1);
  // Kind code first, then the record, in the order the file stores them. The archive serves to
  // learn how long the two are together.
  entry.WriteInt(brick->GetKind());
  ASSERT_TRUE(brick->Serialize(entry));
  // Cuts the same bytes out of the good file, starting after its 12-byte header and leaving out
  // the filler. Minor 2 stores materials this way, back to back with no block count.
  const std::string record = good.substr(12, entry.WritePosition());
  // Builds the 8 bytes that both layouts share, so a case can claim any version and any count in
  // front of real data.
  const auto header = [](uint16_t major, uint16_t minor, uint32_t count) {
    const std::vector<unsigned char> b = RecordBuilder().Version(major, minor).U32(count).Bytes();
    return std::string(b.begin(), b.end());
  };
  struct Case {
    const char *what;
    std::string bytes;
  };
  // The huge counts promise far more materials than the data holds, so Read must fail when the
  // data runs out. The unknown kind follows a material that reads well, which shows that a partly
  // read library is not handed over.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"a short header", good.substr(0, 7)},
      {"0 materials", header(0, 3, 0) + blocks},
      {"major 1", header(1, 3, 1) + blocks},
      {"minor 0", header(0, 0, 1) + blocks},
      {"minor 4", header(0, 4, 1) + blocks},
      {"a block missing", good.substr(0, good.size() - 1)},
      {"a count of 0x7FFFFFFF", header(0, 3, 0x7FFFFFFF) + blocks},
      {"minor 2, a count of 0x7FFFFFFF", header(0, 2, 0x7FFFFFFF) + record + record},
      {"one material too many", header(0, 3, 2) + blocks},
      {"an unknown kind after a good one", header(0, 2, 2) + record + std::string("\x0F\0\0\0", 4) + record},
      {"minor 2 cut in its record", header(0, 2, 1) + record.substr(0, record.size() - 1)},
  };
  for (const Case &c : cases) {
    // Each case starts with a library that already holds "Kept", so both a cleared list and a
    // partly filled one would be noticed.
    KelMatFile file = KeptLibrary();
    std::istringstream in(c.bytes);
    EXPECT_FALSE(file.Read(in)) << c.what;
    EXPECT_EQ(NamesOf(file), std::vector<std::wstring>{L"Kept"}) << c.what;
  }
  // The same material in both layouts, minor 3 in blocks and minor 2 without. These reads succeed,
  // and "Kept" is gone afterwards: Read replaces the list and does not add to it.
  for (const std::string &bytes : {good, header(0, 2, 1) + record}) {
    KelMatFile file = KeptLibrary();
    std::istringstream in(bytes);
    ASSERT_TRUE(file.Read(in));
    EXPECT_EQ(NamesOf(file), std::vector<std::wstring>{L"Brick"});
  }
}

TEST(KelMatFile, OpenModeAndXmlText) {
  const Path dir = ScratchDir("kelmat");
  KelMatFile two;
  two.AddMaterial(Layered(L"Brick", {BRDFKind::Diffuse}));
  auto bump = materialtree::Named<MaterialBump>(L"Bumpy");
  // Without a base material the bump could not be written and the library would never reach the
  // disk.
  bump->base_mtl = Layered(L"Under", {BRDFKind::Glass});
  two.AddMaterial(bump);
  const Path library = dir / "two.kelmat";
  ASSERT_TRUE(two.WriteToFile(library.wstring()));
  // A byte order mark, white space and non-ASCII letters in UTF-8, all of which must survive in
  // the text GetXml returns.
  const std::string xml = "\xEF\xBB\xBF \r\n<Assets>\xC3\xA9t\xC3\xA9</Assets>\n";
  // Version 0.1 and a count of 1. The length is given because the literal begins with a zero byte.
  const std::string minor1Header("\0\0\1\0\1\0\0\0", 8);
  struct Case {
    const char *what;
    std::string file;
    int mode;
    std::wstring xml;
  };
  // The modes are compared as plain integers, so both expected values are converted once here.
  const int text = int(std::ios::in), binary = int(std::ios::in | std::ios::binary);
  // Of these files only the one with a minor-1 header opens in text mode; markup, unknown data and
  // even an empty file open as binary. A file that carries a header but cannot be read gives no
  // text. Two bytes are too few for a header, yet "<a" still counts as markup.
  const std::vector<Case> cases = {
      {"XML with a byte order mark", xml, binary, L"\uFEFF \r\n<Assets>\u00e9t\u00e9</Assets>\n"},
      {"cut at a zero byte", "<Assets/>X" + std::string(1, '\0') + "more", binary, L"<Assets/>X"},
      {"not markup", "PK\3\4 some archive <x>", binary, L""},
      {"a minor-1 file that does not read", minor1Header + "garbage", text, L""},
      {"a minor-3 file that does not read", FileBytes(two).substr(0, 100), binary, L""},
      {"too short for a header", "<a", binary, L"<a"},
      {"empty", "", binary, L""},
  };
  // One path is rewritten for each case, so the results must come from the file's present content.
  for (const Case &c : cases) {
    const Path path = dir / "case.bin";
    Put(path, c.file);
    EXPECT_EQ(KelMatFile::GetOpenMode(path.wstring()), c.mode) << c.what;
    EXPECT_EQ(KelMatFile::GetXml(path.wstring()), c.xml) << c.what;
  }
  const Path missing = dir / "missing.kelmat";
  // A file that is not there reports text mode, unlike an empty file, which reports binary.
  EXPECT_EQ(KelMatFile::GetOpenMode(missing.wstring()), text);
  EXPECT_EQ(KelMatFile::GetXml(missing.wstring()), L"");

  // Two materials: two Assets elements back to back, each the material's
  // own document.
  EXPECT_EQ(KelMatFile::GetOpenMode(library.wstring()), binary);
  std::shared_ptr<BaseMaterial> brick, bumpy;
  // Fetches the originals from memory, so the next check compares the text made from the file with
  // the text of the materials that went into it.
  ASSERT_TRUE(two.GetMaterial(0, brick) && two.GetMaterial(1, bumpy));
  // The texts follow in library order with nothing between them, so the whole is not a single XML
  // document with one root.
  EXPECT_EQ(KelMatFile::GetXml(library.wstring()), MaterialToXmlText(brick) + MaterialToXmlText(bumpy));
}

} // namespace kelmat_test
