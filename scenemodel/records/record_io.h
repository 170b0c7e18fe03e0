// Helpers every record's Serialize and Deserialize uses: the overrun check of
// one record read, and child slots (a present flag, the kind code and the
// child's record) with bounded nesting.
//
//   bool Foo::Deserialize(QuickArchive &a) {
//     RecordReadCheck check(a);
//     uint32_t version = 0;
//     a.ReadUInt(version);
//     ...
//     if (!ReadChildSlot(a, texture, CreateTexture)) return false;
//     ...
//     return check.Passed(BaseClass::Deserialize(a));
//   }
#pragma once

#include <memory>

#include "scenemodel/archive/quick_archive.h"

namespace TmkLumoCore {

// Notes the archive's overrun count when a record read starts; Passed is
// false when the read itself failed or when any read since then overran.
class RecordReadCheck {
public:
  explicit RecordReadCheck(const QuickArchive &archive) : archive_(archive), start_(archive.OverrunCount()) {}
  bool Passed(bool result) const { return result && archive_.OverrunCount() == start_; }

private:
  const QuickArchive &archive_;
  uint64_t start_;
};

// Reads a child record one nesting level deeper; false when the nesting limit
// is reached or the child's Deserialize fails.
template <class Record> bool ReadNestedRecord(QuickArchive &archive, Record &child) {
  if (!archive.EnterNested()) return false;
  const bool ok = child.Deserialize(archive);
  archive.LeaveNested();
  return ok;
}

// Child slot: 00 when the reference is empty; 01, the 4-byte kind code and
// the child's record when it is set.
template <class Base> bool WriteChildSlot(QuickArchive &archive, const std::shared_ptr<Base> &child) {
  archive.WriteBool(static_cast<bool>(child));
  if (!child) return true;
  archive.WriteInt(child->GetKind());
  return child->Serialize(archive);
}

// Bare child: the kind code and the record, without the present flag.
template <class Base> bool WriteBareChild(QuickArchive &archive, const std::shared_ptr<Base> &child) {
  if (!child) return false;
  archive.WriteInt(child->GetKind());
  return child->Serialize(archive);
}

// Reads a bare child: the kind code, a new object from the family's factory
// (kind -> shared pointer, empty for an unknown code), then its record.
template <class Base, class Factory>
bool ReadBareChild(QuickArchive &archive, std::shared_ptr<Base> &child, Factory make) {
  int32_t kind = 0;
  RecordReadCheck check(archive);
  archive.ReadInt(kind);
  if (!check.Passed(true)) return false;
  std::shared_ptr<Base> made = make(kind);
  if (!made) return false;
  child = made;
  return ReadNestedRecord(archive, *made);
}

// Reads a child slot; an empty slot leaves the reference as it was.
template <class Base, class Factory>
bool ReadChildSlot(QuickArchive &archive, std::shared_ptr<Base> &child, Factory make) {
  bool present = false;
  RecordReadCheck check(archive);
  archive.ReadBool(present);
  if (!check.Passed(true)) return false;
  if (!present) return true;
  return ReadBareChild(archive, child, make);
}

} // namespace TmkLumoCore
