// Records of the serializable vector and int lists.
#include "scenemodel/params/serial_list_params.h"

#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"

namespace TmkLumoCore {

namespace {

const uint32_t kSerialListVersion = MakeVersion(0, 1);

// Element encodings inside the byte block: x, y, z floats, or one 32-bit int.
void writeElement(QuickArchive &a, const LUtils::Vector &v) { a.WriteVector(v); }
void writeElement(QuickArchive &a, int v) { a.WriteInt(v); }
void readElement(QuickArchive &a, LUtils::Vector &v) { a.ReadVector(v); }
void readElement(QuickArchive &a, int &v) {
  int32_t i = 0;
  a.ReadInt(i);
  v = i;
}

// The byte block is its length word followed by the elements, so it is
// written element by element.
template <class T>
void writeList(QuickArchive &a, const LUtils::Table<T> &values, uint32_t elementSize, const std::string &name) {
  const uint32_t n = uint32_t(values.count());
  a.WriteUInt(kSerialListVersion);
  a.WriteLength(n);
  a.WriteLength(elementSize);
  a.WriteLength(n * elementSize);
  for (int i = 0; i < values.count(); ++i) writeElement(a, values[i]);
  a.WriteString(name);
}

// Reads a whole record into temporaries and fills the list only when all of
// it was there. The block size is computed in 64 bits and checked against
// the bytes left before anything is allocated.
template <class T> bool readList(QuickArchive &a, uint32_t elementSize, LUtils::Table<T> &values, std::string &name) {
  RecordReadCheck check(a);
  uint32_t version = 0, n = 0, e = 0, stored = 0;
  a.ReadUInt(version);
  if (version != kSerialListVersion) return false;
  a.ReadLength(n);
  a.ReadLength(e);
  if (!check.Passed(e == elementSize)) return false;
  const uint64_t blockBytes = uint64_t(n) * e;
  if (blockBytes + 4 > a.BytesLeft()) return false;
  a.ReadLength(stored);
  if (stored != blockBytes) return false;
  std::vector<T> elements(n);
  for (T &v : elements) readElement(a, v);
  std::string readName;
  a.ReadString(readName);
  if (!check.Passed(true)) return false;
  values.setCount(int(n), true);
  for (uint32_t i = 0; i < n; ++i) values[int(i)] = elements[i];
  name = readName;
  return true;
}

} // namespace

DefSerialVectorListParam::DefSerialVectorListParam(const char *name)
    : DefVectorListParam(name), name_(name ? name : "") {}

bool DefSerialVectorListParam::Serialize(QuickArchive &archive) {
  writeList(archive, values_, kElementSize, name_);
  return true;
}

bool DefSerialVectorListParam::Deserialize(QuickArchive &archive) {
  return readList(archive, kElementSize, values_, name_);
}

DefSerialIntListParam::DefSerialIntListParam(const char *name) : DefIntListParam(name), name_(name ? name : "") {}

bool DefSerialIntListParam::Serialize(QuickArchive &archive) {
  writeList(archive, values_, kElementSize, name_);
  return true;
}

bool DefSerialIntListParam::Deserialize(QuickArchive &archive) {
  return readList(archive, kElementSize, values_, name_);
}

} // namespace TmkLumoCore
