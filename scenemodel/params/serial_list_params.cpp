// Records of the serializable vector and int lists.
#include "scenemodel/params/serial_list_params.h"

#include <cstring>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"

namespace TmkLumoCore {

namespace {

const uint32_t kVersion = MakeVersion(0, 1);

void putWord(std::string &out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(char(uint8_t(v >> (8 * i))));
}

uint32_t getWord(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

float bitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

void writeList(QuickArchive &a, uint32_t count, uint32_t elementSize, const std::string &block,
               const std::string &name) {
  a.WriteUInt(kVersion);
  a.WriteLength(count);
  a.WriteLength(elementSize);
  a.WriteByteBlock(block.data(), unsigned(block.size()));
  a.WriteString(name);
}

// Reads a whole list record into temporaries: the element bytes and the
// name. The claimed size is computed in 64 bits and checked against the
// bytes left before anything is allocated.
bool readList(QuickArchive &a, uint32_t elementSize, uint32_t &count, std::vector<unsigned char> &bytes,
              std::string &name) {
  RecordReadCheck check(a);
  uint32_t version = 0, n = 0, e = 0;
  a.ReadUInt(version);
  if (version != kVersion)
    return false;
  a.ReadLength(n);
  a.ReadLength(e);
  if (!check.Passed(e == elementSize))
    return false;
  const uint64_t blockBytes = uint64_t(n) * e;
  if (blockBytes + 4 > a.BytesLeft())
    return false;
  bytes.assign(size_t(blockBytes), 0);
  const unsigned stored = a.ReadByteBlock(bytes.data(), unsigned(blockBytes), false);
  if (stored != blockBytes)
    return false;
  a.ReadString(name);
  count = n;
  return check.Passed(true);
}

} // namespace

DefSerialVectorListParam::DefSerialVectorListParam(const char *name)
    : DefVectorListParam(name), name_(name ? name : "") {}

bool DefSerialVectorListParam::Serialize(QuickArchive &archive) {
  std::string block;
  block.reserve(size_t(values_.count()) * kElementSize);
  for (int i = 0; i < values_.count(); ++i)
    for (int k = 0; k < 3; ++k)
      putWord(block, floatBits(values_[i][k]));
  writeList(archive, uint32_t(values_.count()), kElementSize, block, name_);
  return true;
}

bool DefSerialVectorListParam::Deserialize(QuickArchive &archive) {
  uint32_t n = 0;
  std::vector<unsigned char> bytes;
  std::string name;
  if (!readList(archive, kElementSize, n, bytes, name))
    return false;
  setCount(int(n));
  for (uint32_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k)
      values_[int(i)][k] = bitsFloat(getWord(&bytes[i * kElementSize + 4u * unsigned(k)]));
  name_ = name;
  return true;
}

DefSerialIntListParam::DefSerialIntListParam(const char *name) : DefIntListParam(name), name_(name ? name : "") {}

bool DefSerialIntListParam::Serialize(QuickArchive &archive) {
  std::string block;
  block.reserve(size_t(values_.count()) * kElementSize);
  for (int i = 0; i < values_.count(); ++i)
    putWord(block, uint32_t(values_[i]));
  writeList(archive, uint32_t(values_.count()), kElementSize, block, name_);
  return true;
}

bool DefSerialIntListParam::Deserialize(QuickArchive &archive) {
  uint32_t n = 0;
  std::vector<unsigned char> bytes;
  std::string name;
  if (!readList(archive, kElementSize, n, bytes, name))
    return false;
  setCount(int(n));
  for (uint32_t i = 0; i < n; ++i)
    values_[int(i)] = int32_t(getWord(&bytes[i * kElementSize]));
  name_ = name;
  return true;
}

} // namespace TmkLumoCore
