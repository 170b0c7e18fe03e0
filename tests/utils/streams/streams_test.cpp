// Memory, buffer and file streams, counted records, copyStream and whole-file
// replacement.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_files.h"
#include "utils/streams/buf_stream.h"
#include "utils/streams/file_replace.h"
#include "utils/streams/file_stream.h"
#include "utils/streams/mem_stream.h"

using namespace LUtils;
using LumoTest::readFile;

namespace {

// Exercises the stream classes through return codes, byte counts and positions, and whole-file
// replacement through what is left on disk. The memory, buffer, record and copy tests touch no
// files. The others run on the fixture below, which makes a folder named after the process before
// each test and removes it with its contents afterwards. Each such test therefore starts from an
// empty folder, and the later ones count its entries to show that no temporary file stays behind.
// Within a test the steps mostly build on each other, since position, size and file contents carry
// over.
class TempDir : public ::testing::Test {
protected:
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) / ("streams_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string path(const std::string &name) const { return (dir / name).string(); }
  std::filesystem::path dir;
};
} // namespace

TEST(PMemStream, BlocksSeeksAndShortReads) {
  PMemStream s(4);
  ASSERT_EQ(s.open(), 0);
  EXPECT_EQ(s.open(), -1);
  uint32_t n = 0;
  EXPECT_EQ(s.write("0123456789", 10, &n), 0);
  EXPECT_EQ(n, 10u);
  // Ten bytes in blocks of 4 fill two blocks and half of a third.
  EXPECT_EQ(s.blockCount(), 3);
  EXPECT_EQ(s.getSize(), 10);
  // The end itself is a valid position, one past it is not; a refused seek returns -1.
  EXPECT_EQ(s.seekSet(11), -1);
  EXPECT_EQ(s.seekSet(10), 0);
  EXPECT_EQ(s.isEOF(), 1);
  char buf[32] = {};
  EXPECT_EQ(s.read(buf, 5, &n), 0); // at the end: 0 bytes, no failure
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(s.seekSet(0), 0);
  // A short read still returns 0, so only the count tells the caller that 10 of the 20 bytes came.
  EXPECT_EQ(s.read(buf, 20, &n), 0);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_EQ(s.seekEnd(-3), 0); // the offset plays no part
  EXPECT_EQ(s.tell(), 10);
  EXPECT_EQ(s.seekSet(3), 0);
  EXPECT_EQ(s.seekCur(3), 0);
  // Position 3 + 3 = 6, so these three bytes cross from the second block into the third at 8.
  EXPECT_EQ(s.read(buf, 3, &n), 0);
  EXPECT_EQ(std::string(buf, 3), "678");
  EXPECT_EQ(s.flush(), -1);
  EXPECT_EQ(s.truncate(), -1);

  // Exactly filled blocks get their successor at once; overwriting keeps the size.
  PMemStream e(4);
  e.open();
  e.write("abcdefgh", 8, &n);
  EXPECT_EQ(e.blockCount(), 3);
  e.seekSet(2);
  e.write("XY", 2, &n);
  EXPECT_EQ(e.getSize(), 8);
  PMemStream copy(3);
  // The position stands at 4 after the overwrite, yet all 8 bytes are copied. The destination's
  // blocks of 3 do not line up with the source's blocks of 4.
  EXPECT_EQ(e.writeTo(&copy), 0);
  copy.seekSet(0);
  EXPECT_EQ(copy.read(buf, 8, &n), 0);
  EXPECT_EQ(std::string(buf, 8), "abXYefgh");
  // With false the contents go but the blocks stay for reuse; with true the blocks go too.
  e.reset(false);
  EXPECT_EQ(e.getSize(), 0);
  EXPECT_EQ(e.blockCount(), 3);
  e.reset(true);
  EXPECT_EQ(e.blockCount(), 0);
  EXPECT_EQ(e.writeTo(&copy), 0);
}

TEST(PBufStream, FixedBufferEdges) {
  PBufStream s;
  s.allocate(8);
  s.open();
  uint32_t n = 0;
  EXPECT_EQ(s.seekEnd(0), 0);
  EXPECT_EQ(s.tell(), 7); // the last byte, not the end
  // Offsets count back from the last byte: 7 - 7 = 0. An offset of 8 would land before the start
  // and -1 behind the last byte, so both are refused.
  EXPECT_EQ(s.seekEnd(7), 0);
  EXPECT_EQ(s.tell(), 0);
  EXPECT_EQ(s.seekEnd(8), -1);
  EXPECT_EQ(s.seekEnd(-1), -1);
  EXPECT_EQ(s.seekSet(6), 0);
  // Only bytes 6 and 7 are left, so "wx" is stored and "yz" dropped. The call still returns 0; the
  // caller has to look at the count.
  EXPECT_EQ(s.write("wxyz", 4, &n), 0);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(s.getSize(), 8);
  char buf[8];
  // Unlike the memory stream, which returns 0 here, a read at the end of a fixed buffer fails.
  EXPECT_EQ(s.read(buf, 1, &n), -1); // at the end
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(s.seekSet(9), -1);
  EXPECT_EQ(s.seekSet(6), 0);
  EXPECT_EQ(s.read(buf, 8, &n), 0);
  EXPECT_EQ(std::string(buf, n), "wx");

  unsigned char outside[4] = {1, 2, 3, 4};
  s.attach(outside, 4);
  // The stream works directly in the attached array, which is why the write below shows up in
  // outside[0].
  EXPECT_EQ(s.getBuffer(), outside);
  s.seekSet(0);
  s.write("\x09", 1, &n);
  EXPECT_EQ(outside[0], 9);
}

TEST(PStream, CountedRecords) {
  struct Case {
    const char *stored;
    bool asString;
    uint16_t capacity;
    int rc;
    // The length argument after the call. A refused raw record sets it to 0, a refused text to the
    // stored length 3, and an empty text leaves the 5 passed in.
    uint16_t length;
    // Bytes consumed, the two of the length included: 3 + 2 for "abc" read raw. A refused record
    // stops after those two.
    uint32_t bytes;
  } cases[] = {
      {"abc", false, 3, 0, 3, 5}, {"abc", false, 2, -1, 0, 2}, // longer than the buffer: refused, nothing copied
      {"", false, 8, 0, 0, 2},    {"abc", true, 3, -1, 3, 2},  // needs 4 bytes with its zero
      {"ab", true, 3, 0, 2, 4},   {"", true, 5, 0, 5, 2},      // an empty record leaves capacity and buffer alone
  };
  for (const Case &c : cases) {
    PBufStream s;
    s.allocate(16);
    s.open();
    uint32_t n = 0;
    uint16_t storedLength = uint16_t(strlen(c.stored));
    EXPECT_EQ(s.writeCounted(c.stored, storedLength, &n), 0);
    EXPECT_EQ(n, storedLength + 2u);
    EXPECT_EQ(uint8_t(s.getBuffer()[0]), storedLength); // little-endian length
    EXPECT_EQ(uint8_t(s.getBuffer()[1]), 0);
    s.seekSet(0);
    char buf[8];
    // The filler shows which bytes the read left alone: the first one after a refused or empty
    // record, the one behind the data after a raw read.
    memset(buf, '#', sizeof buf);
    // One variable carries the capacity in and the length out, so it has to be set again before
    // each read.
    uint16_t len = c.capacity;
    int rc = c.asString ? s.readCountedString(buf, &len, &n) : s.readCounted(buf, &len, &n);
    EXPECT_EQ(rc, c.rc) << c.stored << " " << c.capacity;
    EXPECT_EQ(len, c.length) << c.stored << " " << c.capacity;
    EXPECT_EQ(n, c.bytes) << c.stored << " " << c.capacity;
    if (c.rc != 0 || !storedLength) {
      EXPECT_EQ(buf[0], '#');
    } else {
      EXPECT_EQ(std::string(buf, storedLength), c.stored);
      EXPECT_EQ(buf[storedLength], c.asString ? 0 : '#'); // only texts are terminated
    }
  }
}

TEST(PStream, CopyStreamStopsAfterAShortRead) {
  PMemStream src(8), dst(8);
  src.open();
  dst.open();
  uint32_t n;
  src.write("0123456789", 10, &n);
  src.seekSet(0);
  int64_t got = -1, put = -1;
  // In pieces of 4 the reads give 4, 4 and 2 bytes. The short one ends the copy with success
  // although 100 bytes were asked for.
  EXPECT_EQ(copyStream(&dst, &src, 100, &got, &put, 4), 0);
  EXPECT_EQ(got, 10);
  EXPECT_EQ(put, 10);
  EXPECT_EQ(dst.getSize(), 10);
  src.seekSet(0);
  EXPECT_EQ(copyStream(&dst, &src, 0, &got, &put), 0);
  EXPECT_EQ(got, 0);

  // A failing read stops with its code. What is left to copy counts the bytes
  // written, so a full destination lets the copy read on to the source's end.
  PBufStream empty, small;
  empty.allocate(0);
  small.allocate(3);
  src.seekSet(0);
  // A buffer of no bytes is at its end from the start, so the first read returns -1 and the copy
  // passes that on.
  EXPECT_EQ(copyStream(&dst, &empty, 5, &got, &put), -1);
  // Pieces of 2 are written as 2, then 1, then nothing. That leaves 6 - 3 = 3 bytes to copy for
  // good, so reading goes on through all 10 source bytes.
  EXPECT_EQ(copyStream(&small, &src, 6, &got, &put, 2), 0);
  EXPECT_EQ(got, 10);
  EXPECT_EQ(put, 3);
}

TEST_F(TempDir, FileModesAppendTruncateAndCreate) {
  std::string p = path("data.bin");
  std::ofstream(p) << "old";
  // The cases share one file and must run in this order: mode 1 appends to what the case before
  // left, mode 0 discards it.
  struct Case {
    int mode;
    const char *written, *expected;
  } cases[] = {{1, "+new", "old+new"}, {0, "fresh", "fresh"}, {1, "!", "fresh!"}};
  for (const Case &c : cases) {
    PFileStream f;
    ASSERT_EQ(f.openFile(p.c_str(), c.mode), 0);
    EXPECT_EQ(f.openCount(), 1);
    EXPECT_EQ(f.writeString(c.written), 0);
    EXPECT_EQ(f.flush(), 0);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(f.openCount(), 0);
    EXPECT_EQ(readFile(p), c.expected) << c.mode;
  }
  EXPECT_EQ(PFileStream().fileSize(p.c_str()), 6);
  EXPECT_EQ(PFileStream().fileSize(path("missing").c_str()), -1);

  // Creation modes: 2 creates, other values open only what exists, 3 empties.
  PFileStream f;
  // A failed open returns the errno value rather than -1 and leaves the stream counted as closed.
  EXPECT_EQ(f.openWithParams(path("new.bin").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 4), ENOENT);
  EXPECT_EQ(f.openCount(), 0);
  EXPECT_EQ(f.openWithParams(path("new.bin").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 2), 0);
  uint32_t n;
  f.write("12345", 5, &n);
  EXPECT_EQ(f.getSize(), 5);
  EXPECT_EQ(f.isEOF(), 1);
  // Here the offset is signed and counts from the true end, 5 - 2 = 3, unlike in the memory and
  // buffer streams.
  EXPECT_EQ(f.seekEnd(-2), 0);
  EXPECT_EQ(f.tell(), 3);
  // The cut falls at the current position, so "123" remains and a read from 1 gives "23".
  EXPECT_EQ(f.truncate(), 0);
  EXPECT_EQ(f.getSize(), 3);
  EXPECT_EQ(f.seekSet(1), 0);
  char buf[8];
  EXPECT_EQ(f.read(buf, 8, &n), 0);
  EXPECT_EQ(std::string(buf, n), "23");
  f.close();
  EXPECT_EQ(f.close(), EBADF);
  PFileStream ro;
  // Mode 3 empties the file even though only read access is asked for; it held "123" until now.
  ASSERT_EQ(ro.openWithParams(path("new.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, 3), 0);
  EXPECT_EQ(ro.getSize(), 0);
  EXPECT_NE(ro.write("x", 1, &n), 0); // opened read-only
  EXPECT_EQ(ro.seekSet(-1), EINVAL);
}

TEST_F(TempDir, LongPathsOpenExactlyThatFile) {
  // A 300-character path: folders of 50 characters below the temporary folder.
  std::filesystem::path deep = dir;
  while (deep.string().size() < 240) deep /= std::string(50, 'd');
  std::filesystem::create_directories(deep);
  std::string p = (deep / "f").string();
  // The loop stops at 240 characters or more, each step adding 51. From a shorter start the folder
  // is at most 290 long, so the padding count cannot go below zero.
  p += std::string(300 - p.size(), 'n');
  ASSERT_EQ(p.size(), 300u);
  PFileStream f;
  ASSERT_EQ(f.openFile(p.c_str(), 0), 0);
  f.writeString("deep");
  f.close();
  EXPECT_EQ(f.path(), p);
  EXPECT_EQ(readFile(p), "deep");
  // A path cut to 259 characters on its way to the system would have made this file instead.
  EXPECT_FALSE(std::filesystem::exists(p.substr(0, 259)));
}

namespace {
// Permission bits of the file a path leads to, links followed, or -1 if there is none, which
// matches no expected mode.
int modeOf(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
// Counts direct entries only: a subfolder is one, whatever it holds.
size_t entries(const std::filesystem::path &dir) {
  return size_t(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}
} // namespace

TEST_F(TempDir, ReplacingAFileWritesItWholeOrLeavesIt) {
  const std::string target = path("scene.xml");
  ASSERT_TRUE(replaceFileContents(target, "first", 5));
  EXPECT_EQ(readFile(target), "first");
  ::chmod(target.c_str(), 0640);
  // Large enough to pass the limit of 1000 bytes further down, so that the same text can serve for
  // a write that fails part way.
  const std::string big(5000, 'b');
  ASSERT_TRUE(replaceFileContents(target, big.data(), big.size()));
  EXPECT_EQ(readFile(target), big);
  EXPECT_EQ(modeOf(target), 0640);
  // A null pointer is accepted with size 0 and empties the file.
  ASSERT_TRUE(replaceFileContents(target, nullptr, 0));
  EXPECT_EQ(readFile(target), "");
  ASSERT_TRUE(replaceFileContents(target, "kept", 4));

  // A write that fails part way (a file-size limit here) leaves the file
  // that was there and no temporary.
  EXPECT_FALSE(LumoTest::underFileSizeLimit(1000, [&] { return replaceFileContents(target, big.data(), big.size()); }));
  EXPECT_EQ(readFile(target), "kept");
  EXPECT_EQ(entries(dir), 1u);

  // A missing folder is not created, and a path ending in a slash names no file to write.
  EXPECT_FALSE(replaceFileContents(path("no-such-folder/x.xml"), "x", 1));
  EXPECT_FALSE(replaceFileContents(path("folder/"), "x", 1));
  EXPECT_EQ(entries(dir), 1u);
}

// A new file takes 0666 less the umask, as any new file does; a replaced one
// keeps its own mode whatever the umask.
TEST_F(TempDir, ANewFileTakesTheUmasksModeAndAReplacedOneKeepsItsOwn) {
  const struct { mode_t umask, created; } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  // The umask belongs to the whole process, so the old value is kept to be put back for the tests
  // that follow.
  const mode_t was = ::umask(022);
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umask);
    const std::string target = path("options.kelopt");
    // The round before left the file with mode 0604, which a replacement would keep; only a new
    // file shows the umask.
    std::filesystem::remove(target);
    ::umask(c.umask);
    ASSERT_TRUE(replaceFileContents(target, "new", 3));
    EXPECT_EQ(modeOf(target), int(c.created));
    ::chmod(target.c_str(), 0604);
    ASSERT_TRUE(replaceFileContents(target, "again", 5));
    // 0604 is none of the modes in the table, so it can only have come from the replaced file.
    EXPECT_EQ(modeOf(target), 0604);
    EXPECT_EQ(readFile(target), "again");
  }
  ::umask(was);
  EXPECT_EQ(entries(dir), 1u);
}

// Through a symbolic link the file it leads to is replaced and the link
// stays; a link to nothing yet makes that file; links that loop fail and
// make nothing.
TEST_F(TempDir, WritingThroughASymbolicLinkReplacesItsTarget) {
  std::filesystem::create_directories(dir / "real");
  const std::string real = path("real/material.kelmat");
  ASSERT_TRUE(replaceFileContents(real, "old", 3));
  ::chmod(real.c_str(), 0640);
  const struct {
    // The text stored in the link is `to`, with null for the absolute path of the real file.
    // Relative texts resolve from the link's own folder. "twice" goes through "relative", so that
    // case has to come first.
    const char *link, *to, *target;
  } cases[] = {
      {"absolute.kelmat", nullptr, "real/material.kelmat"},
      {"relative.kelmat", "real/material.kelmat", "real/material.kelmat"},
      {"twice.kelmat", "relative.kelmat", "real/material.kelmat"},
      {"dangling.kelmat", "real/later.kelmat", "real/later.kelmat"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.link);
    const std::string to = c.to ? c.to : real;
    ASSERT_EQ(::symlink(to.c_str(), path(c.link).c_str()), 0);
    const std::string text = std::string("through ") + c.link;
    ASSERT_TRUE(replaceFileContents(path(c.link), text.data(), text.size()));
    // Renaming a new file over the link itself would leave the right text but fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(path(c.link)));
    EXPECT_EQ(readFile(path(c.target)), text);
  }
  EXPECT_EQ(modeOf(real), 0640);
  ASSERT_EQ(::symlink("loop-b", path("loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", path("loop-b").c_str()), 0);
  EXPECT_FALSE(replaceFileContents(path("loop-a"), "x", 1));
  EXPECT_EQ(entries(dir / "real"), 2u);
  // The folder "real", four links from the table and the two that loop.
  EXPECT_EQ(entries(dir), 7u);
}

// The stream form: text written in pieces lands whole at commit; a stream
// abandoned before its commit leaves the old file and no temporary.
TEST_F(TempDir, AReplacementStreamLandsWholeAtItsCommit) {
  const std::string target = path("listing.txt");
  ASSERT_TRUE(replaceFileContents(target, "old", 3));
  {
    // The stream is declared after the replacement it writes to, so it is destroyed first when the
    // scope ends without a commit.
    FileReplacement file(target);
    ReplacementStream out(file);
    // The pieces add up to 208,890 bytes, and the old text must still be in place after all of
    // them.
    for (int i = 0; i < 20000; ++i) out << "line " << i << "\n";
    EXPECT_EQ(readFile(target), "old");
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(entries(dir), 1u);
  FileReplacement file(target);
  ReplacementStream out(file);
  std::string want;
  for (int i = 0; i < 20000; ++i) {
    out << "line " << i << "\n";
    want += "line " + std::to_string(i) + "\n";
  }
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(readFile(target), want);
  EXPECT_EQ(entries(dir), 1u);
}
