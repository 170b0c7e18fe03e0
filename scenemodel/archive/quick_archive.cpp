// QuickArchive: block storage, little-endian field codecs, dump and load.
#include "scenemodel/archive/quick_archive.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

#include "scenemodel/paths/path_functions.h"
#include "scenemodel/text/text_conversion.h"
#include "utils/memory/allocation_failure.h"
#include "utils/memory/memory_ceiling.h"
#include "utils/streams/file_replace.h"

namespace TmkLumoCore {

namespace {

// Stores typed fields in a chain of 4096-byte blocks and reads them back. A position splits into a
// block index (the bits above the low 12) and an offset in that block (the low 12 bits). The
// writers come down to WriteUInt, PutByte or WriteBytes, which append blocks as needed; the
// readers come down to ReadWord, GetByte or ReadBytes, which count what lies past the data end. No
// type tags are stored, so fields must be read in the order and with the types they were written.
// Dumps copy whole blocks, and a load swaps in a new set.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Shifting instead of copying memory fixes the byte order on every host: 0x01020304 is stored as
// 04 03 02 01.
void StoreWord(char *out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t LoadWord(const char *in) {
  uint32_t v = 0;
  // The cast to unsigned char prevents sign extension; where char is signed, a byte of 0x80 would
  // otherwise set all the higher bits of the word as well.
  for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
  return v;
}

} // namespace

QuickArchive::QuickArchive(int blockCount) {
  if (blockCount > 0) Preallocate(static_cast<unsigned>(blockCount));
}

QuickArchive::QuickArchive(const char *data, unsigned size) {
  Clear();
  WriteBytes(data, size);
  readPos_ = 0;
}

QuickArchive::~QuickArchive() = default;

void QuickArchive::Clear() {
  // Drops only this archive's references; a copy that shares the blocks keeps them.
  blocks_.clear();
  readPos_ = writePos_ = 0;
  loaded_ = false;
  overruns_ = 0;
  depth_ = 0;
}

void QuickArchive::Preallocate(unsigned n) {
  blocks_.reserve(n);
  while (blocks_.size() < n) AppendBlock();
}

void QuickArchive::AppendBlock() { blocks_.push_back(std::make_shared<Block>()); }

uint64_t QuickArchive::BytesLeft() const {
  const uint64_t end = DataEnd();
  // The read position can lie beyond the end, because readers advance even when they fail; the
  // test keeps the unsigned subtraction from wrapping to a huge count.
  return readPos_ < end ? end - readPos_ : 0;
}

bool QuickArchive::CheckRemaining(uint64_t bytes) {
  if (bytes <= BytesLeft()) return true;
  ++overruns_;
  return false;
}

// Position 5000, for example, is offset 904 of block 1; the loop first appends blocks until that
// index exists.
void QuickArchive::PutByteAt(unsigned pos, char b) {
  while ((pos >> 12) >= blocks_.size()) AppendBlock();
  (*blocks_[pos >> 12])[pos & 0xFFF] = b;
}

bool QuickArchive::GetByteAt(unsigned pos, char *out) {
  // Counting and delivering are separate: a byte past the data end but inside a block is counted
  // and still handed out. Only a missing block returns false, with *out untouched.
  if (pos >= DataEnd()) ++overruns_;
  if ((pos >> 12) >= blocks_.size()) return false;
  *out = (*blocks_[pos >> 12])[pos & 0xFFF];
  return true;
}

void QuickArchive::PutByte(char b) { PutByteAt(writePos_++, b); }

bool QuickArchive::GetByte(char *out) { return GetByteAt(readPos_++, out); }

bool QuickArchive::EnterNested() {
  // Call LeaveNested only after a successful EnterNested; after a refusal it would take away a
  // level that an outer record still holds.
  if (depth_ >= MaxNesting) return false;
  ++depth_;
  return true;
}

void QuickArchive::LeaveNested() {
  if (depth_ > 0) --depth_;
}

// Writers.

void QuickArchive::WriteUInt(uint32_t v) {
  // Every record field passes here; a word inside one block is stored at once.
  const unsigned offset = writePos_ & 0xFFF;
  // Offset 4092 is the last at which a word fits. From 4093 on it straddles two blocks, and the
  // byte loop below splits it.
  if (offset <= kBlockSize - 4) {
    while ((writePos_ >> 12) >= blocks_.size()) AppendBlock();
    StoreWord(blocks_[writePos_ >> 12]->data() + offset, v);
    writePos_ += 4;
    return;
  }
  for (int i = 0; i < 4; ++i) PutByte(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void QuickArchive::WriteInt(int32_t v) { WriteUInt(static_cast<uint32_t>(v)); }
void QuickArchive::WriteLength(uint32_t v) { WriteUInt(v); }
void QuickArchive::WriteFloat(float v) { WriteUInt(FloatBits(v)); }
void QuickArchive::WriteDouble(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  // Low half first, so the eight bytes together are little-endian too.
  WriteUInt(static_cast<uint32_t>(u & 0xFFFFFFFFu));
  WriteUInt(static_cast<uint32_t>(u >> 32));
}
void QuickArchive::WriteBool(bool v) { PutByte(v ? 1 : 0); }
void QuickArchive::WriteChar(char v) { PutByte(v); }
void QuickArchive::WriteChar(unsigned char v) { PutByte(static_cast<char>(v)); }
void QuickArchive::WriteColor(const LUtils::Color &c) {
  WriteFloat(c.r);
  WriteFloat(c.g);
  WriteFloat(c.b);
}
void QuickArchive::WriteAColor(const LUtils::AColor &c) {
  WriteColor(c.color);
  WriteFloat(c.alpha);
}
void QuickArchive::WriteVector(const LUtils::Vector &v) {
  WriteFloat(v.x);
  WriteFloat(v.y);
  WriteFloat(v.z);
}
void QuickArchive::WriteMatrix(const LUtils::Matrix &m) {
  for (int i = 0; i < 3; ++i) WriteVector(m.f[i]);
}
// Twelve floats, 48 bytes: the three matrix rows, then the offset.
void QuickArchive::WriteTransform(const LUtils::Transform &t) {
  WriteMatrix(t.m);
  WriteVector(t.offs);
}
void QuickArchive::WriteRegion(const ImageRegion &r) {
  WriteInt(r.x0);
  WriteInt(r.y0);
  WriteInt(r.x1);
  WriteInt(r.y1);
}
void QuickArchive::WriteString(const std::string &s) {
  WriteLength(static_cast<uint32_t>(s.size()));
  WriteBytes(s.data(), static_cast<unsigned>(s.size()));
}
void QuickArchive::WriteWString(const std::wstring &s) { WriteString(WideToUtf8(s)); }
void QuickArchive::WriteBytes(const char *data, unsigned n) {
  // Block by block: the bytes PutByte would store, in one copy per block.
  while (n > 0) {
    while ((writePos_ >> 12) >= blocks_.size()) AppendBlock();
    const unsigned offset = writePos_ & 0xFFF;
    // At offset 4000 with 200 bytes to store, the first pass copies 96 and the second puts 104 at
    // the start of the next block.
    const unsigned chunk = std::min(n, kBlockSize - offset);
    std::memcpy(blocks_[writePos_ >> 12]->data() + offset, data, chunk);
    writePos_ += chunk;
    data += chunk;
    n -= chunk;
  }
}
unsigned QuickArchive::WriteByteBlock(const char *data, unsigned n) {
  WriteLength(n);
  WriteBytes(data, n);
  return n;
}

// Readers. Bytes that are not there leave the matching bytes of `current`.

uint32_t QuickArchive::ReadWord(uint32_t current) {
  // A word inside one block and before the data end reads at once; anything
  // else goes byte by byte, with its overrun counting.
  if ((readPos_ & 0xFFF) <= kBlockSize - 4 && uint64_t(readPos_) + 4 <= DataEnd()) {
    const uint32_t v = LoadWord(blocks_[readPos_ >> 12]->data() + (readPos_ & 0xFFF));
    readPos_ += 4;
    return v;
  }
  // Only the bytes that arrive replace their part of the word. If current is 0xAABBCCDD and just
  // 11 22 remain in the last block, the result is 0xAABB2211.
  for (int i = 0; i < 4; ++i) {
    char c;
    if (GetByte(&c)) {
      current &= ~(uint32_t(0xFF) << (8 * i));
      current |= uint32_t(static_cast<unsigned char>(c)) << (8 * i);
    }
  }
  return current;
}

void QuickArchive::ReadUInt(uint32_t &v) { v = ReadWord(v); }
void QuickArchive::ReadInt(int32_t &v) { v = static_cast<int32_t>(ReadWord(static_cast<uint32_t>(v))); }
void QuickArchive::ReadLength(uint32_t &v) { v = ReadWord(v); }
bool QuickArchive::ReadCount(uint32_t &n, uint32_t elementBytes) {
  uint32_t count = 0;
  ReadLength(count);
  // Both factors are below 2^32, so the product cannot overflow 64 bits.
  n = CheckRemaining(uint64_t(count) * elementBytes) ? count : 0;
  // Zero elements always fit, so a refused count is nonzero and differs from n = 0. A count word
  // that is missing altogether reads as 0 and returns true; only the overrun count tells.
  return n == count;
}
// The old value's bits go in as the fallback, so a float with no bytes stored keeps its value.
void QuickArchive::ReadFloat(float &v) { v = BitsFloat(ReadWord(FloatBits(v))); }
void QuickArchive::ReadDouble(double &v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  uint32_t lo = ReadWord(static_cast<uint32_t>(u & 0xFFFFFFFFu));
  uint32_t hi = ReadWord(static_cast<uint32_t>(u >> 32));
  u = (uint64_t(hi) << 32) | lo;
  std::memcpy(&v, &u, 8);
}
void QuickArchive::ReadBool(bool &v) {
  char c;
  if (GetByte(&c)) v = c != 0;
}
void QuickArchive::ReadChar(char &v) {
  char c;
  if (GetByte(&c)) v = c;
}
void QuickArchive::ReadChar(unsigned char &v) {
  char c;
  if (GetByte(&c)) v = static_cast<unsigned char>(c);
}
void QuickArchive::ReadColor(LUtils::Color &c) {
  LUtils::Color t(0.0f, 0.0f, 0.0f);
  ReadFloat(t.r);
  ReadFloat(t.g);
  ReadFloat(t.b);
  c = t;
}
void QuickArchive::ReadAColor(LUtils::AColor &c) {
  LUtils::AColor t(0.0f, 0.0f, 0.0f, 0.0f);
  ReadColor(t.color);
  ReadFloat(t.alpha);
  c = t;
}
void QuickArchive::ReadVector(LUtils::Vector &v) {
  LUtils::Vector t(0.0f, 0.0f, 0.0f);
  ReadFloat(t.x);
  ReadFloat(t.y);
  ReadFloat(t.z);
  v = t;
}
void QuickArchive::ReadMatrix(LUtils::Matrix &m) {
  for (int i = 0; i < 3; ++i) ReadVector(m.f[i]);
}
// Goes through ReadVector, so missing parts become zeros and do not keep the caller's transform.
void QuickArchive::ReadTransform(LUtils::Transform &t) {
  ReadMatrix(t.m);
  ReadVector(t.offs);
}
void QuickArchive::ReadRegion(ImageRegion &r) {
  // Missing corners read as 0, not as the -1 of a default region.
  int32_t v[4] = {0, 0, 0, 0};
  for (int32_t &x : v) ReadInt(x);
  // The constructor derives the size again: corners 10, 20, 110, 70 give 100 x 50.
  r = ImageRegion(v[0], v[1], v[2], v[3]);
}

void QuickArchive::ReadBytes(unsigned char *out, unsigned n) {
  // Block by block, as GetByte would read them: bytes past the data end are
  // still copied from their block and each counts as an overrun.
  unsigned i = 0;
  while (i < n) {
    if ((readPos_ >> 12) >= blocks_.size()) {
      // Nothing more is stored: skip the rest in one step.
      ++overruns_;
      // Advances as if the bytes had been read, while the rest of the output buffer stays as the
      // caller left it.
      readPos_ += n - i;
      return;
    }
    const unsigned offset = readPos_ & 0xFFF;
    unsigned chunk = std::min(n - i, kBlockSize - offset);
    const uint64_t end = DataEnd();
    // Stops the chunk at the data end so that only later bytes count as overruns. With the end at
    // 100, the position at 90 and n = 30, the first pass copies 10 bytes; the second copies 20
    // more from the block and adds 20 to the count.
    if (readPos_ < end) chunk = static_cast<unsigned>(std::min<uint64_t>(chunk, end - readPos_));
    else overruns_ += chunk;
    std::memcpy(out + i, blocks_[readPos_ >> 12]->data() + offset, chunk);
    readPos_ += chunk;
    i += chunk;
  }
}

void QuickArchive::ReadString(std::string &s) {
  uint32_t n = 0;
  ReadLength(n);
  if (n == 0) {
    s.clear();
    return;
  }
  if (!CheckRemaining(n)) {
    // A length the data cannot hold: no allocation, no read.
    s.clear();
    return;
  }
  std::string bytes(n, '\0');
  ReadBytes(reinterpret_cast<unsigned char *>(&bytes[0]), n);
  // Five stored bytes a, b, 0, c, d give "ab", while the read position has moved past all five.
  bytes.resize(std::strlen(bytes.c_str()));
  s.swap(bytes);
}

void QuickArchive::ReadWString(std::wstring &s) {
  std::string bytes;
  ReadString(bytes);
  s = Utf8OrAnsiToWide(bytes);
}

unsigned QuickArchive::ReadByteBlock(void *buffer, unsigned capacity, bool rewindOnMismatch) {
  const unsigned start = readPos_;
  uint32_t n = 0;
  ReadLength(n);
  // An oversized length returns 0, as an empty block does, and leaves the position behind the
  // length word even with rewindOnMismatch. The overrun count tells the two cases apart.
  if (!CheckRemaining(n)) return 0;
  const unsigned copied = n < capacity ? n : capacity;
  ReadBytes(static_cast<unsigned char *>(buffer), copied);
  // With 10 bytes stored and room for 4, four are copied either way. Rewinding lets the caller
  // read again with a buffer of the returned size; otherwise the other 6 are skipped here.
  if (capacity != n && rewindOnMismatch) readPos_ = start;
  else if (n > capacity) readPos_ += n - capacity;
  return n;
}

// Dump and load.

bool QuickArchive::SaveToStream(std::ostream &out) const {
  char count[4];
  // The write position is not saved. An archive with 10 bytes in one block makes a dump of 4100
  // bytes, and once loaded its data end is 4096.
  StoreWord(count, BlockCount());
  out.write(count, 4);
  for (const auto &block : blocks_) out.write(block->data(), kBlockSize);
  out.flush();
  return static_cast<bool>(out);
}

bool QuickArchive::SaveToFile(const std::wstring &path) const {
  // The dump is built in memory first, so the target file is touched only once the whole dump
  // exists.
  std::ostringstream out;
  if (!SaveToStream(out)) return false;
  const std::string dump = out.str();
  return LUtils::replaceFileContents(NativePath(path), dump.data(), dump.size());
}

bool QuickArchive::SaveToFile(const std::string &path) const { return SaveToFile(Utf8OrAnsiToWide(path)); }

bool QuickArchive::LoadFromStream(std::istream &in) {
  char count[4];
  if (!in.read(count, 4)) return false;
  // Held in 64 bits so that n * kBlockSize below cannot overflow.
  const uint64_t n = LoadWord(count);
  // Refuse at once a dump larger than this process could ever hold.
  const uint64_t ceiling = LUtils::memoryCeiling();
  // A ceiling of 0 skips this test.
  if (ceiling && n * kBlockSize >= ceiling) return false;
  // Refuse at once a count the stream cannot hold, where its size is known.
  const std::streampos here = in.tellg();
  if (here != std::streampos(-1)) {
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    // Back to the first block, since the loop below reads on from the current position.
    in.seekg(here);
    if (end != std::streampos(-1) && uint64_t(end - here) < n * kBlockSize) return false;
  }
  // Blocks are allocated only as their bytes arrive, so memory stays bounded
  // by the stream even when its size is unknown; a dump larger than memory
  // fails the load.
  std::vector<std::shared_ptr<Block>> loaded;
  bool whole = false;
  if (!LUtils::withinMemory([&] {
        for (uint64_t i = 0; i < n; ++i) {
          auto block = std::make_shared<Block>();
          if (!in.read(block->data(), kBlockSize)) return;
          loaded.push_back(std::move(block));
        }
        whole = true;
      }))
    return false;
  // A short stream ends the lambda early without an exception, so this flag is what tells it from
  // a complete read.
  if (!whole) return false;
  // Clear must come before the swap and the flag: it empties blocks_ and sets loaded_ to false.
  Clear();
  blocks_.swap(loaded);
  loaded_ = true;
  return true;
}

bool QuickArchive::LoadFromFile(const std::wstring &path) {
  // Binary mode, because text mode on Windows would translate some bytes of the dump.
  std::ifstream in(NativePath(path), std::ios::binary);
  if (!in.is_open()) return false;
  return LoadFromStream(in);
}

bool QuickArchive::LoadFromFile(const std::string &path) { return LoadFromFile(Utf8OrAnsiToWide(path)); }

} // namespace TmkLumoCore
