// QuickArchive: the in-memory byte container in which every scene record is
// stored, and its dump file format.
//
// Storage is a sequence of 4096-byte blocks held by shared references (copies
// of an archive share blocks). Bytes are written at the write position and
// read at the read position, both 32-bit offsets from the first byte of block
// 0. Every value is stored little-endian field by field: ints and floats in 4
// bytes, doubles in 8, bools and chars in 1; strings as a 4-byte length and
// the bytes (wide strings as UTF-8); colours, vectors, matrices and transforms
// as their floats in order. Readers take the destination by reference and
// report nothing themselves.
//
// Bounded reading. The data end is the write position for a written archive
// or a byte image and the end of the last block for a loaded dump. Any read
// past the data end, and any string or byte-block length larger than the
// bytes left, sets a sticky overrun flag (`Overrun`, with a running count in
// `OverrunCount` so that a record can tell whether its own read overran).
// The values such reads give stay as they always were: past the last block
// scalar readers leave the destination, `ReadColor`, `ReadAColor` and
// `ReadVector` give zeros, and every reader still advances the read position
// by the value's size; between the write position and the end of its block
// the bytes read are the zeros of a fresh block. An oversized length reads as
// the empty string or no bytes and leaves the read position behind the length
// word. Record readers additionally count their nesting (`EnterNested`,
// `LeaveNested`): more than `MaxNesting` nested child records fail.
//
// Dump format: the block count (4 bytes) and then every block whole, the tail
// of the last block included. A loaded archive has both positions 0; writing
// into it overwrites from offset 0.
//
// One thread at a time; nothing here locks.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "scenemodel/archive/image_region.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

class QuickArchive {
public:
  static const unsigned kBlockSize = 4096;
  // Child records nested deeper than this fail to read.
  static const int MaxNesting = 256;
  using Block = std::array<char, kBlockSize>;

  // An empty archive with blockCount zeroed blocks.
  explicit QuickArchive(int blockCount = 1);
  // An archive holding a byte image: write position `size`, read position 0;
  // size 0 gives an archive without blocks.
  QuickArchive(const char *data, unsigned size);
  QuickArchive(const QuickArchive &) = default;
  QuickArchive &operator=(const QuickArchive &) = default;
  virtual ~QuickArchive();

  // Bookkeeping.
  void Clear();
  void Preallocate(unsigned n);
  unsigned BlockCount() const { return static_cast<unsigned>(blocks_.size()); }
  static int BlockSize() { return kBlockSize; }
  uint64_t Capacity() const { return uint64_t(blocks_.size()) * kBlockSize; }
  // Block i, shared with this archive; empty for an index outside the blocks.
  std::shared_ptr<Block> BlockAt(int i) const {
    return i >= 0 && static_cast<size_t>(i) < blocks_.size() ? blocks_[static_cast<size_t>(i)] : nullptr;
  }
  void AppendBlock();
  unsigned ReadPosition() const { return readPos_; }
  unsigned WritePosition() const { return writePos_; }
  void SetReadPosition(unsigned p) { readPos_ = p; }
  // The end of the meaningful data (see the header comment).
  uint64_t DataEnd() const { return loaded_ ? Capacity() : writePos_; }
  // Bytes between the read position and the data end.
  uint64_t BytesLeft() const;
  // True when `bytes` more bytes can be read; otherwise sets the overrun flag
  // and returns false. Readers of lengths and counts check them with this
  // before they size anything from them.
  bool CheckRemaining(uint64_t bytes);

  // Single bytes.
  void PutByte(char b);
  bool GetByte(char *out);

  // Overrun and nesting bookkeeping of readers.
  bool Overrun() const { return overruns_ != 0; }
  uint64_t OverrunCount() const { return overruns_; }
  void ClearOverrun() { overruns_ = 0; }
  // False (depth unchanged) when one more level would exceed MaxNesting.
  bool EnterNested();
  void LeaveNested();
  int NestingDepth() const { return depth_; }

  // Typed writers.
  void WriteFloat(float v);
  void WriteDouble(double v);
  void WriteInt(int32_t v);
  void WriteUInt(uint32_t v);
  void WriteLength(uint32_t v);
  void WriteBool(bool v);
  void WriteChar(char v);
  void WriteChar(unsigned char v);
  void WriteColor(const LUtils::Color &c);
  void WriteAColor(const LUtils::AColor &c);
  void WriteVector(const LUtils::Vector &v);
  void WriteMatrix(const LUtils::Matrix &m);
  void WriteTransform(const LUtils::Transform &t);
  void WriteRegion(const ImageRegion &r);
  void WriteString(const std::string &s);
  void WriteWString(const std::wstring &s);
  void WriteBytes(const char *data, unsigned n);
  // The length word and the bytes; returns n.
  unsigned WriteByteBlock(const char *data, unsigned n);

  // Typed readers.
  void ReadFloat(float &v);
  void ReadDouble(double &v);
  void ReadInt(int32_t &v);
  void ReadUInt(uint32_t &v);
  void ReadLength(uint32_t &v);
  // Reads an element count and checks that count elements of at least
  // elementBytes each fit in the bytes left; false (n = 0, overrun flag set)
  // when they cannot.
  bool ReadCount(uint32_t &n, uint32_t elementBytes);
  void ReadBool(bool &v);
  void ReadChar(char &v);
  void ReadChar(unsigned char &v);
  void ReadColor(LUtils::Color &c);
  void ReadAColor(LUtils::AColor &c);
  void ReadVector(LUtils::Vector &v);
  void ReadMatrix(LUtils::Matrix &m);
  void ReadTransform(LUtils::Transform &t);
  void ReadRegion(ImageRegion &r);
  // Cut at the first zero byte; the read position moves past all n bytes.
  void ReadString(std::string &s);
  // Strict UTF-8, else the ANSI code page.
  void ReadWString(std::wstring &s);
  void ReadBytes(unsigned char *out, unsigned n);
  // Copies min(capacity, n) bytes and returns the stored length n. With
  // rewindOnMismatch and n != capacity the read position goes back to the
  // length word; otherwise the bytes that did not fit are skipped.
  unsigned ReadByteBlock(void *buffer, unsigned capacity, bool rewindOnMismatch);

  // Dump and load. Saving reports any failed write; a file is written to a
  // temporary in the same folder and renamed over the target on success.
  // Loading bounds the block count by the bytes the stream holds, fails on a
  // short stream and replaces this archive only on success.
  bool SaveToStream(std::ostream &out) const;
  bool SaveToFile(const std::wstring &path) const;
  bool SaveToFile(const std::string &path) const;
  bool LoadFromStream(std::istream &in);
  bool LoadFromFile(const std::wstring &path);
  bool LoadFromFile(const std::string &path);

private:
  void PutByteAt(unsigned pos, char b);
  bool GetByteAt(unsigned pos, char *out);
  uint32_t ReadWord(uint32_t current);
  void ReadUnsizedString(std::string &s);

  std::vector<std::shared_ptr<Block>> blocks_;
  unsigned readPos_ = 0;
  unsigned writePos_ = 0;
  bool loaded_ = false;
  uint64_t overruns_ = 0;
  int depth_ = 0;
};

} // namespace TmkLumoCore
