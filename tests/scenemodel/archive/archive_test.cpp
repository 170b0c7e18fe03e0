// QuickArchive: layout of values, block growth, reads past the data, byte
// blocks, dump and load with their failure paths, dumps larger than memory.
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "tests/scenemodel/archive_bytes.h"

using namespace TmkLumoCore;
using LUtils::Color;
using LUtils::Vector;

namespace {

std::string Dump(const QuickArchive &a) {
  std::ostringstream s;
  EXPECT_TRUE(a.SaveToStream(s));
  return s.str();
}

// A stream buffer over bytes that cannot seek, as a pipe; with `room` set,
// writes fail once that many bytes went through.
class PipeBuffer : public std::streambuf {
public:
  explicit PipeBuffer(std::string bytes, size_t room = ~size_t(0)) : bytes_(std::move(bytes)), room_(room) {
    setg(&bytes_[0], &bytes_[0], &bytes_[0] + bytes_.size());
  }

protected:
  int_type overflow(int_type c) override {
    if (room_ == 0 || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    --room_;
    return c;
  }

private:
  std::string bytes_;
  size_t room_;
};

// A dump of `blocks` zero blocks, made as it is read: no memory holds it,
// and it cannot seek.
class GeneratedDump : public std::streambuf {
public:
  explicit GeneratedDump(uint32_t blocks) : left_(uint64_t(blocks) * QuickArchive::kBlockSize + 4) {
    for (int i = 0; i < 4; ++i) chunk_[i] = static_cast<char>(blocks >> (8 * i));
  }

protected:
  int_type underflow() override {
    if (left_ == 0) return traits_type::eof();
    const size_t n = size_t(std::min<uint64_t>(left_, sizeof chunk_));
    if (!first_) std::memset(chunk_, 0, 4);
    first_ = false;
    left_ -= n;
    setg(chunk_, chunk_, chunk_ + n);
    return traits_type::to_int_type(chunk_[0]);
  }

private:
  uint64_t left_;
  bool first_ = true;
  char chunk_[QuickArchive::kBlockSize] = {};
};

} // namespace

TEST(QuickArchive, ValuesAreLittleEndianFieldByField) {
  struct Case {
    const char *what;
    void (*write)(QuickArchive &);
    std::vector<unsigned char> bytes;
  };
  const std::vector<Case> cases = {
      {"int -2", [](QuickArchive &a) { a.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"uint version 0.4", [](QuickArchive &a) { a.WriteUInt(0x40000u); }, {0x00, 0x00, 0x04, 0x00}},
      {"float 1", [](QuickArchive &a) { a.WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
      {"double 1", [](QuickArchive &a) { a.WriteDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"bool true", [](QuickArchive &a) { a.WriteBool(true); }, {0x01}},
      {"empty string", [](QuickArchive &a) { a.WriteString(""); }, {0, 0, 0, 0}},
      {"wide U+00E9", [](QuickArchive &a) { a.WriteWString(L"\u00e9"); }, {2, 0, 0, 0, 0xC3, 0xA9}},
      {"region",
       [](QuickArchive &a) { a.WriteRegion(ImageRegion(1, 2, 3, 4)); },
       {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}},
      {"byte block", [](QuickArchive &a) { a.WriteByteBlock("ab", 2); }, {2, 0, 0, 0, 'a', 'b'}},
  };
  for (const Case &c : cases) {
    QuickArchive a(1);
    c.write(a);
    EXPECT_EQ(WrittenBytes(a), c.bytes) << c.what;
  }
}

TEST(QuickArchive, TypedValuesRoundTrip) {
  QuickArchive a(1);
  const LUtils::Transform t(LUtils::Matrix(Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9)), Vector(10, 11, 12));
  a.WriteFloat(0.25f);
  a.WriteDouble(-1e300);
  a.WriteInt(-7);
  a.WriteLength(9);
  a.WriteBool(true);
  a.WriteChar(static_cast<unsigned char>(200));
  a.WriteAColor(LUtils::AColor(0.1f, 0.2f, 0.3f, 0.4f));
  a.WriteTransform(t);
  a.WriteRegion(ImageRegion(-1, 2, 5, 10));
  a.WriteString("text");
  a.WriteWString(L"\u20ac\U00010026");
  EXPECT_EQ(a.WritePosition(), 4u + 8 + 4 + 4 + 1 + 1 + 16 + 48 + 16 + 8 + 4 + 7);

  float f = 0;
  double d = 0;
  int32_t i = 0;
  uint32_t n = 0;
  bool b = false;
  unsigned char ch = 0;
  LUtils::AColor ac;
  LUtils::Transform rt;
  ImageRegion r;
  r.flag = true;
  r.extra = 5;
  std::string s;
  std::wstring w;
  a.ReadFloat(f);
  a.ReadDouble(d);
  a.ReadInt(i);
  a.ReadLength(n);
  a.ReadBool(b);
  a.ReadChar(ch);
  a.ReadAColor(ac);
  a.ReadTransform(rt);
  a.ReadRegion(r);
  a.ReadString(s);
  a.ReadWString(w);
  EXPECT_EQ(f, 0.25f);
  EXPECT_EQ(d, -1e300);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(n, 9u);
  EXPECT_TRUE(b);
  EXPECT_EQ(ch, 200);
  EXPECT_EQ(ac, LUtils::AColor(0.1f, 0.2f, 0.3f, 0.4f));
  EXPECT_EQ(rt, t);
  EXPECT_EQ(r, ImageRegion(-1, 2, 5, 10)); // size recomputed, flag and extra cleared
  EXPECT_EQ(r.width, 6);
  EXPECT_EQ(s, "text");
  EXPECT_EQ(w, L"\u20ac\U00010026");
  EXPECT_FALSE(a.Overrun());
}

TEST(QuickArchive, BlocksGrowOneAtATime) {
  QuickArchive a(1);
  EXPECT_EQ(Dump(a).size(), 4u + 4096);
  for (int k = 0; k < 4096; ++k) a.PutByte('x');
  EXPECT_EQ(a.BlockCount(), 1u);
  a.PutByte('y');
  EXPECT_EQ(a.BlockCount(), 2u);
  EXPECT_EQ(a.Capacity(), 8192u);
  EXPECT_EQ(Dump(a).size(), 4u + 8192);

  QuickArchive empty(nullptr, 0);
  EXPECT_EQ(empty.BlockCount(), 0u);
  EXPECT_EQ(Dump(empty), std::string(4, '\0'));
}

TEST(QuickArchive, ByteImageAndCopiesThatShareBlocks) {
  const char image[] = {5, 0, 0, 0, 9};
  QuickArchive a(image, 5);
  EXPECT_EQ(a.WritePosition(), 5u);
  EXPECT_EQ(a.ReadPosition(), 0u);
  int32_t v = 0;
  a.ReadInt(v);
  EXPECT_EQ(v, 5);

  // Copies share blocks: a write through one is seen by the other.
  QuickArchive copy = a;
  copy.PutByte(42);
  EXPECT_EQ((*a.BlockAt(0))[5], 42);
  EXPECT_EQ(a.WritePosition(), 5u); // positions are the archive's own
}

TEST(QuickArchive, StringsCutAtZeroButConsumeAllBytes) {
  QuickArchive a(1);
  a.WriteString(std::string("ab\0cd", 5));
  a.WriteInt(77);
  std::string s;
  a.ReadString(s);
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(a.ReadPosition(), 9u);
  int32_t v = 0;
  a.ReadInt(v);
  EXPECT_EQ(v, 77);

  // Bytes that are not UTF-8 come back through the ANSI code page.
  QuickArchive b(1);
  b.WriteString("\xE9");
  std::wstring w;
  b.ReadWString(w);
  EXPECT_EQ(w, L"\u00e9");
}

TEST(QuickArchive, ByteBlocksReturnTheStoredLength) {
  std::vector<char> seventy(70), fifty(50);
  for (int k = 0; k < 70; ++k) seventy[k] = static_cast<char>(k + 1);
  QuickArchive a(1);
  a.WriteByteBlock(seventy.data(), 70);
  a.WriteByteBlock(fifty.data(), 50);
  char buffer[60] = {0};
  EXPECT_EQ(a.ReadByteBlock(buffer, 60, false), 70u);
  EXPECT_EQ(a.ReadPosition(), 74u);
  EXPECT_EQ(buffer[59], 60);
  EXPECT_EQ(a.ReadByteBlock(buffer, 60, false), 50u);
  EXPECT_EQ(a.ReadPosition(), 128u);

  // With rewind, a mismatch leaves the read position on the length word.
  a.SetReadPosition(0);
  EXPECT_EQ(a.ReadByteBlock(buffer, 60, true), 70u);
  EXPECT_EQ(a.ReadPosition(), 0u);
  EXPECT_FALSE(a.Overrun());
}

TEST(QuickArchive, ReadsPastTheDataKeepTheirValuesAndSetTheOverrunFlag) {
  QuickArchive a(1);
  a.WriteInt(1);
  int32_t v = 0;
  a.ReadInt(v);
  EXPECT_FALSE(a.Overrun());
  // Behind the write position, inside the block: zeros, flagged.
  v = 99;
  a.ReadInt(v);
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(a.Overrun());

  // Past the last block: scalars keep their value, colours read zero, and
  // the read position advances by the full size either way.
  a.SetReadPosition(4096);
  float f = 3.5f;
  a.ReadFloat(f);
  EXPECT_EQ(f, 3.5f);
  EXPECT_EQ(a.ReadPosition(), 4100u);
  Color c(1, 2, 3);
  a.ReadColor(c);
  EXPECT_EQ(c, Color(0, 0, 0));
  Vector vec(1, 2, 3);
  a.ReadVector(vec);
  EXPECT_EQ(vec, Vector(0, 0, 0));
  unsigned char bytes[3] = {7, 7, 7};
  a.ReadBytes(bytes, 3);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(a.ReadPosition(), 4100u + 12 + 12 + 3);
  char one = 'q';
  EXPECT_FALSE(a.GetByte(&one));
  EXPECT_EQ(one, 'q');
  EXPECT_EQ(a.ReadPosition(), 4128u);
}

// Words and byte runs are stored and read a block at a time; the truth is
// the same archive written and read one byte at a time, at every start
// around a block boundary and around the data end, overrun counts included.
TEST(QuickArchive, WordsAndByteRunsMatchSingleBytesAcrossBlocksAndTheDataEnd) {
  const unsigned kEdge = QuickArchive::kBlockSize;
  std::vector<char> pattern(40);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(0xA0 + i);
  for (unsigned start = kEdge - 9; start <= kEdge + 1; ++start) {
    for (unsigned length : {1u, 3u, 4u, 5u, 17u, 40u}) {
      SCOPED_TRACE("start " + std::to_string(start) + ", length " + std::to_string(length));
      QuickArchive fast, slow;
      for (unsigned i = 0; i < start; ++i) {
        fast.PutByte('.');
        slow.PutByte('.');
      }
      fast.WriteBytes(pattern.data(), length);
      fast.WriteUInt(0x04030201u);
      for (unsigned i = 0; i < length; ++i) slow.PutByte(pattern[i]);
      for (char b : {1, 2, 3, 4}) slow.PutByte(b);
      ASSERT_EQ(fast.WritePosition(), slow.WritePosition());
      ASSERT_EQ(fast.BlockCount(), slow.BlockCount());
      EXPECT_EQ(Dump(fast), Dump(slow));

      // Reads from each position near the data end: a run of bytes, then a
      // word, each against bytes taken one at a time.
      const unsigned end = fast.WritePosition();
      for (unsigned from = end - std::min(end, 6u); from <= end + 2; ++from) {
        QuickArchive reader = fast, byByte = fast;
        reader.SetReadPosition(from);
        byByte.SetReadPosition(from);
        std::vector<unsigned char> run(length, 0x55), truth(length, 0x55);
        reader.ReadBytes(run.data(), length);
        // Past the last block a run counts one overrun and skips its rest.
        uint64_t skipped = 0;
        for (unsigned i = 0; i < length; ++i) {
          if (byByte.ReadPosition() / QuickArchive::kBlockSize >= byByte.BlockCount()) {
            skipped = 1;
            byByte.SetReadPosition(byByte.ReadPosition() + (length - i));
            break;
          }
          char c;
          if (byByte.GetByte(&c)) truth[i] = static_cast<unsigned char>(c);
        }
        EXPECT_EQ(run, truth) << "from " << from;
        uint32_t word = 0xDEADBEEFu, truthWord = 0xDEADBEEFu;
        reader.ReadUInt(word);
        for (int i = 0; i < 4; ++i) {
          char c;
          if (byByte.GetByte(&c)) {
            truthWord &= ~(uint32_t(0xFF) << (8 * i));
            truthWord |= uint32_t(static_cast<unsigned char>(c)) << (8 * i);
          }
        }
        EXPECT_EQ(word, truthWord) << "from " << from;
        EXPECT_EQ(reader.ReadPosition(), byByte.ReadPosition());
        EXPECT_EQ(reader.OverrunCount(), byByte.OverrunCount() + skipped) << "from " << from;
      }
    }
  }
}

// A byte image fills its blocks as single bytes would.
TEST(QuickArchive, AByteImageAcrossBlocksReadsBackWhole) {
  std::string image(3 * QuickArchive::kBlockSize + 7, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 31 + 5);
  QuickArchive a(image.data(), static_cast<unsigned>(image.size()));
  EXPECT_EQ(a.BlockCount(), 4u);
  EXPECT_EQ(a.WritePosition(), image.size());
  EXPECT_EQ(a.ReadPosition(), 0u);
  std::string back(image.size(), '\0');
  for (char &c : back) ASSERT_TRUE(a.GetByte(&c));
  EXPECT_EQ(back, image);
  EXPECT_FALSE(a.Overrun());
}

TEST(QuickArchive, LengthsBeyondTheDataReadAsEmpty) {
  for (uint32_t length : {5u, 4096u, 0xFFFFFFF0u}) {
    QuickArchive a(1);
    a.WriteLength(length);
    a.WriteInt(0); // four bytes follow: never enough
    std::string s = "old";
    a.ReadString(s);
    EXPECT_EQ(s, "") << length;
    EXPECT_TRUE(a.Overrun()) << length;
    a.SetReadPosition(0);
    char buffer[8] = {1};
    EXPECT_EQ(a.ReadByteBlock(buffer, sizeof buffer, false), 0u) << length;
  }
}

TEST(QuickArchive, CountsAreBoundedByTheBytesLeft) {
  struct Case {
    uint32_t count, elementBytes;
    bool fits;
  };
  // Eight bytes follow the count word.
  const std::vector<Case> cases = {
      {0, 4, true}, {2, 4, true}, {3, 4, false}, {8, 1, true}, {0xFFFFFFFFu, 0xFFFFFFFFu, false}};
  for (const Case &c : cases) {
    QuickArchive a(1);
    a.WriteLength(c.count);
    a.WriteDouble(0.0);
    uint32_t n = 77;
    EXPECT_EQ(a.ReadCount(n, c.elementBytes), c.fits) << c.count;
    EXPECT_EQ(n, c.fits ? c.count : 0u) << c.count;
    EXPECT_EQ(a.Overrun(), !c.fits) << c.count;
  }
}

TEST(QuickArchive, DumpLoadAndReadGiveTheSameValues) {
  QuickArchive a(1);
  for (int k = 0; k < 1500; ++k) a.WriteInt(k * 3);
  const std::string dump = Dump(a);
  QuickArchive b(1);
  b.WriteInt(123);
  std::istringstream in(dump);
  ASSERT_TRUE(b.LoadFromStream(in));
  EXPECT_EQ(b.BlockCount(), 2u);
  EXPECT_EQ(b.ReadPosition(), 0u);
  EXPECT_EQ(b.WritePosition(), 0u);
  for (int k = 0; k < 1500; ++k) {
    int32_t v = -1;
    b.ReadInt(v);
    ASSERT_EQ(v, k * 3);
  }
  // A loaded dump's data runs to the end of its last block.
  b.SetReadPosition(8188);
  int32_t v = 5;
  b.ReadInt(v);
  EXPECT_FALSE(b.Overrun());
  b.ReadInt(v);
  EXPECT_TRUE(b.Overrun());

  // Writing into a loaded archive overwrites from offset 0.
  b.WriteInt(-1);
  b.SetReadPosition(0);
  b.ReadInt(v);
  EXPECT_EQ(v, -1);
  b.ReadInt(v);
  EXPECT_EQ(v, 3);
}

TEST(QuickArchive, ShortDumpsFailAndKeepThePreviousContents) {
  const auto dir = ScratchDir("archive");
  struct Case {
    const char *what;
    std::string bytes;
  };
  std::string claims1000(4, '\0');
  claims1000[0] = static_cast<char>(1000 & 0xFF);
  claims1000[1] = static_cast<char>(1000 >> 8);
  std::string claims2(4, '\0');
  claims2[0] = 2;
  const std::vector<Case> cases = {
      {"no count", std::string(3, '\0')},
      {"1000 blocks claimed, 2 held", claims1000 + std::string(8192, 'z')},
      {"2 blocks claimed, 1.5 held", claims2 + std::string(6000, 'z')},
  };
  for (const Case &c : cases) {
    const auto file = dir / "short.dump";
    std::ofstream(file, std::ios::binary) << c.bytes;
    QuickArchive a(1);
    a.WriteInt(4242);
    EXPECT_FALSE(a.LoadFromFile(file.string())) << c.what;
    int32_t v = 0;
    a.ReadInt(v);
    EXPECT_EQ(v, 4242) << c.what;
    EXPECT_EQ(a.BlockCount(), 1u) << c.what;
  }
  QuickArchive a(1);
  EXPECT_FALSE(a.LoadFromFile((dir / "missing.dump").wstring()));
}

TEST(QuickArchive, SaveToFileReplacesTheTargetOnlyOnSuccess) {
  const auto dir = ScratchDir("archive");
  QuickArchive a(1);
  a.WriteWString(L"saved");
  const auto target = dir / "out.dump";
  std::ofstream(target, std::ios::binary) << "previous";
  ASSERT_TRUE(a.SaveToFile(target.string()));
  std::ifstream in(target, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), Dump(a));
  // No temporary is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  EXPECT_FALSE(a.SaveToFile((dir / "no-such-folder" / "x.dump").string()));
}

TEST(QuickArchive, StreamsThatCannotSeekOrWriteAreBounded) {
  QuickArchive source(1);
  source.WriteInt(31);
  std::string dump = Dump(source);

  // A count larger than what the stream holds fails without seeking.
  std::string claims = dump;
  claims[0] = static_cast<char>(0xFF);
  claims[1] = static_cast<char>(0xFF);
  PipeBuffer shortPipe(claims);
  std::istream shortIn(&shortPipe);
  QuickArchive a(1);
  a.WriteInt(8);
  EXPECT_FALSE(a.LoadFromStream(shortIn));
  int32_t v = 0;
  a.ReadInt(v);
  EXPECT_EQ(v, 8);

  PipeBuffer wholePipe(dump);
  std::istream wholeIn(&wholePipe);
  ASSERT_TRUE(a.LoadFromStream(wholeIn));
  a.ReadInt(v);
  EXPECT_EQ(v, 31);

  // A stream that takes only part of the dump reports the failed save.
  PipeBuffer tight("", 100);
  std::ostream out(&tight);
  EXPECT_FALSE(source.SaveToStream(out));
}

// Loads a generated dump of `blocks` blocks into an archive holding one
// value: the load must fail and leave the value.
void ExpectGeneratedDumpRefused(uint32_t blocks) {
  GeneratedDump dump(blocks);
  std::istream in(&dump);
  QuickArchive a(1);
  a.WriteInt(77);
  EXPECT_FALSE(a.LoadFromStream(in)) << blocks;
  int32_t v = 0;
  a.ReadInt(v);
  EXPECT_EQ(v, 77) << blocks;
  EXPECT_EQ(a.BlockCount(), 1u) << blocks;
}

// A dump larger than the process could ever hold fails at once (this one
// would take 16 TiB); the archive keeps what it had.
TEST(QuickArchive, ADumpLargerThanMemoryFailsToLoadAtOnce) { ExpectGeneratedDumpRefused(0xFFFFFFFFu); }

// Under an address-space limit (the memory-limit test runs this one with
// 1 GiB), a dump just below the limit cannot be held together with the
// program: the load fails, the archive keeps what it had.
TEST(QuickArchive, ADumpThatMemoryCannotHoldFailsToLoad) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > (uint64_t(4) << 30))
    GTEST_SKIP() << "needs an address-space limit of at most 4 GiB";
  ExpectGeneratedDumpRefused(static_cast<uint32_t>((uint64_t(limit.rlim_cur) - 1) / QuickArchive::kBlockSize));
}
