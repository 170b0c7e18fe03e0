// Options files: written whole or not at all, read into the caller's
// settings only on success, and what GetXml makes of files that are none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scenemodel/settings/kel_opt_file.h"
#include "scenemodel/text/text_conversion.h"
#include "scenemodel/textures/invert_texture.h"
#include "tests/scenemodel/archive_bytes.h"
#include "tests/scenemodel/settings_filler.h"
#include "tests/support/test_files.h"

using namespace TmkLumoCore;

namespace {

// Gives the bare record of the settings, without the filler that pads a file to whole blocks. The
// tests use it in two ways: as the expected start of a written file, and as a snapshot to show
// that a failed read changed nothing.
std::vector<unsigned char> OptRecordBytes(AllOptions &o) {
  QuickArchive a(1);
  EXPECT_TRUE(o.Serialize(a));
  return WrittenBytes(a);
}

// Runs a filler over the members, so a member that is dropped or swapped on the way through a file
// shows up in a comparison, which default settings might hide.
AllOptions OptFilled() {
  AllOptions o;
  settingsfill::SequenceFiller f;
  settingsfill::FillAllOptions(f, o);
  return o;
}

// Settings whose record takes more than one block.
AllOptions OptLongNames() {
  AllOptions o = OptFilled();
  // Three names of 2047 characters need at least 6141 bytes, which is past the first block of 4096
  // but still short of a third one.
  for (std::wstring *name : {&o.img_file, &o.lmimg_file, &o.im_file}) *name = std::wstring(2047, L'n');
  return o;
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the bytes are
// on disk before the caller opens the path. An existing file is truncated first.
void OptWriteBytes(const std::filesystem::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Counts files and folders alike. A temporary file left behind by a write would raise the count,
// and the write tests look for exactly that.
size_t OptEntries(const std::filesystem::path &dir) {
  return size_t(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

} // namespace

TEST(KelOptFile, WrittenSettingsReadBackEqualInWholeBlocks) {
  const auto dir = ScratchDir("kelopt");
  // All three rounds write to the same path, so the second and third also cover replacing a file,
  // including going from a smaller file to a larger one.
  for (AllOptions written : {AllOptions(), OptFilled(), OptLongNames()}) {
    const auto path = dir / "settings.kelopt";
    ASSERT_TRUE(KelOptFile().Write(written, path.wstring()));
    const std::string bytes = LumoTest::readFile(path.string());
    const std::vector<unsigned char> record = OptRecordBytes(written);
    // Rounds up to whole blocks: a record of 4096 bytes gives 8191 / 4096 = 1 block, one of 4097
    // gives 8192 / 4096 = 2.
    EXPECT_EQ(bytes.size(), (record.size() + 4095) / 4096 * 4096);
    // The record starts at byte 0; no file header comes before it.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(record.size())), record);
    // Everything after the record must be zero. The search also gives npos when the record ends
    // exactly at a block's end and there is no filler.
    EXPECT_EQ(bytes.find_first_not_of('\0', record.size()), std::string::npos);
    AllOptions read;
    // Gives Read a value to overwrite, since the first round expects plain default settings back.
    read.fov = 1.0f;
    ASSERT_TRUE(KelOptFile().Read(read, path.wstring()));
    EXPECT_TRUE(read == written);
    EXPECT_EQ(OptEntries(dir), 1u);
  }
  AllOptions longer = OptLongNames();
  // Guards the helper itself: a quotient of 1 means 4096 to 8191 bytes. If the record layout
  // shrinks below that, the tests that need a second block lose their meaning and this line tells.
  EXPECT_EQ(OptRecordBytes(longer).size() / 4096, 1u);
}

TEST(KelOptFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  const auto dir = ScratchDir("kelopt");
  const auto path = dir / "kept.kelopt";
  AllOptions old;
  ASSERT_TRUE(KelOptFile().Write(old, path.wstring()));
  const std::string kept = LumoTest::readFile(path.string());
  // One block, so the old file fits under the limit of 6000 bytes used below while the longer
  // settings, at two blocks, do not.
  ASSERT_EQ(kept.size(), 4096u);

  // A record that cannot be built: an inverting texture without its texture.
  AllOptions unbuildable;
  // The texture is set but has nothing to invert, so the failure comes while the record is being
  // built, before there are any bytes to put in a file.
  unbuildable.bg_tex = std::make_shared<InvertTexture>();
  EXPECT_FALSE(KelOptFile().Write(unbuildable, path.wstring()));
  EXPECT_EQ(LumoTest::readFile(path.string()), kept);

  // A write that fails part way: the new file would pass the size limit.
  AllOptions longer = OptLongNames();
  // The new file needs 8192 bytes and the limit stops it at 6000, after its first block could have
  // been written. Writing straight over the old file would therefore damage it, which the next two
  // checks would show.
  EXPECT_FALSE(LumoTest::underFileSizeLimit(6000, [&] { return KelOptFile().Write(longer, path.wstring()); }));
  EXPECT_EQ(LumoTest::readFile(path.string()), kept);
  EXPECT_EQ(OptEntries(dir), 1u);

  // Write does not create missing folders; the entry count below stays at one for that reason too.
  EXPECT_FALSE(KelOptFile().Write(old, (dir / "no-such-folder" / "x.kelopt").wstring()));
  EXPECT_FALSE(KelOptFile().Write(old, L""));
  EXPECT_EQ(OptEntries(dir), 1u);
}

// Every file Read refuses leaves the settings as they were, and none of
// these is XML, so GetXml gives nothing for them.
TEST(KelOptFile, AFailedReadLeavesTheSettingsAsTheyWere) {
  const auto dir = ScratchDir("kelopt");
  AllOptions source = OptLongNames();
  const auto good = dir / "good.kelopt";
  ASSERT_TRUE(KelOptFile().Write(source, good.wstring()));
  const std::string valid = LumoTest::readFile(good.string());
  const size_t recordBytes = OptRecordBytes(source).size();
  // Without a record longer than one block, the case cut at the first block's end would lose only
  // filler and could be read.
  ASSERT_GT(recordBytes, 4096u);

  std::string minor12 = valid;
  // Byte 2 holds the minor version number, so this changes the version and leaves the rest of the
  // record intact.
  minor12[2] = 12;
  struct Case {
    const char *what;
    std::string bytes;
  };
  // Failures below print the path and not the text in `what`: case3.kelopt is the fourth entry,
  // the version word only. The last entry drops all the filler and a single byte of the record.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"minor 12", minor12},
      {"minor 12, one block", minor12.substr(0, 4096)},
      {"version word only", valid.substr(0, 4)},
      {"cut in the render parameters", valid.substr(0, 100)},
      {"cut at the first block's end", valid.substr(0, 4096)},
      {"cut one byte before the record's end", valid.substr(0, recordBytes - 1)},
  };
  std::vector<std::filesystem::path> paths;
  for (size_t i = 0; i < cases.size(); ++i) {
    paths.push_back(dir / ("case" + std::to_string(i) + ".kelopt"));
    OptWriteBytes(paths.back(), cases[i].bytes);
  }
  // This one is never created; the paths after it exist but are a folder, a pipe and an oversized
  // file.
  paths.push_back(dir / "missing.kelopt");
  paths.push_back(dir / "folder.kelopt");
  std::filesystem::create_directory(paths.back());
  paths.push_back(dir / "pipe.kelopt");
  // A plain open of a pipe for reading waits until someone opens it for writing. Nobody does here,
  // so a Read or GetXml that opened it that way would hang the test.
  ASSERT_EQ(::mkfifo(paths.back().c_str(), 0600), 0);
  // Sparse: the size alone refuses it.
  paths.push_back(dir / "huge.kelopt");
  OptWriteBytes(paths.back(), valid);
  // Extends a valid file to one byte over the limit. Its start is still a good record, so nothing
  // but the size can be the reason to refuse it.
  std::filesystem::resize_file(paths.back(), KelOptFile::kMaxFileBytes + 1);

  for (const auto &path : paths) {
    // Fresh settings for each path, so damage done by one refused file cannot carry over to the
    // next check.
    AllOptions settings = OptFilled();
    const std::vector<unsigned char> before = OptRecordBytes(settings);
    EXPECT_FALSE(KelOptFile().Read(settings, path.wstring())) << path;
    EXPECT_EQ(OptRecordBytes(settings), before) << path;
    EXPECT_EQ(KelOptFile::GetXml(path.wstring()), L"") << path;
  }
  AllOptions settings = OptFilled();
  // The counterpart to the refusals: the undamaged file the cases were cut from does load, and
  // replaces settings that were already filled.
  ASSERT_TRUE(KelOptFile().Read(settings, good.wstring()));
  EXPECT_TRUE(settings == source);
}

TEST(KelOptFile, GetXmlPassesOnlyXmlTextThrough) {
  const auto dir = ScratchDir("kelopt");
  struct Case {
    std::string bytes;
    std::wstring text;
  };
  // The first character after an optional byte order mark and white space must be '<', or the
  // result is empty. The mark and the white space stay in the text, and the text ends at the first
  // zero byte. Strings holding a zero are built with their length, 3 + 1 + 4 = 8 for the first,
  // because a plain literal would stop at the zero.
  const std::vector<Case> cases = {
      {"<Assets>\n</Assets>\n", L"<Assets>\n</Assets>\n"},
      {"\xEF\xBB\xBF \r\n\t<a x=\"\xC3\xA9\"/>", L"\uFEFF \r\n\t<a x=\"\u00E9\"/>"},
      // Not UTF-8: the ANSI code page.
      {"<a>\xE9\x80</a>", L"<a>\u00E9\u20AC</a>"},
      {std::string("<a>\0tail", 8), L"<a>"},
      {std::string("\0<a/>", 5), L""},
      {"\x01", L""},
      {" \r\n", L""},
      {"text <a/>", L""},
      {"\xEF\xBB\xBF", L""},
      {"\xEF\xBB<a/>", L""},
  };
  for (const Case &c : cases) {
    const auto path = dir / "other.kelopt";
    OptWriteBytes(path, c.bytes);
    // On failure the input is printed as decoded text, because some of the cases are not valid
    // UTF-8.
    EXPECT_EQ(KelOptFile::GetXml(path.wstring()), c.text) << WideToUtf8(Utf8OrAnsiToWide(c.bytes));
  }
}

TEST(KelOptFile, GetXmlOfAnOptionsFileIsOneAssetsElement) {
  const auto dir = ScratchDir("kelopt");
  const auto path = dir / "settings.kelopt";
  AllOptions o = OptFilled();
  ASSERT_TRUE(KelOptFile().Write(o, path.wstring()));
  const std::wstring xml = KelOptFile::GetXml(path.wstring());
  // Builds the expected text with the settings' own WriteXML inside one more Assets element, so
  // the test follows changes in the settings' XML and pins only what GetXml adds.
  std::wostringstream want;
  XMLAssetWriter writer(want);
  writer.WriteAssetsStart();
  o.WriteXML(writer, L"");
  writer.WriteAssetsEnd();
  EXPECT_EQ(xml, want.str());
  // Searching backwards from position 0 can match only at the start, so this is a starts-with
  // test.
  EXPECT_EQ(xml.rfind(L"<Assets>\n<Assets>\n", 0), 0u);
  // Each closing line is 9 characters and a newline, so the two together are the last 20.
  EXPECT_EQ(xml.substr(xml.size() - 20), L"</Assets>\n</Assets>\n");
  // A stored path with backslashes names the same file.
  const std::wstring backslashed = path.parent_path().wstring() + L"\\settings.kelopt";
  // On POSIX a backslash is an ordinary character in a file name, so this finds the file only
  // because GetXml turns it into a separator.
  EXPECT_EQ(KelOptFile::GetXml(backslashed), xml);
}
