// MaterialLinked: its record and the id record.
#include "scenemodel/materials/material_linked.h"

#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

bool MaterialLinked::IdData::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 1));
  // The kind goes before the value because Deserialize needs it to choose between reading a text
  // and a number.
  a.WriteUInt(static_cast<uint32_t>(id_kind));
  if (IsText()) a.WriteWString(text);
  else if (id_kind == 2) a.WriteInt(number);
  else return false;
  return true;
}

bool MaterialLinked::IdData::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  if (ReadRecordMinor(a, check, 1) == 0) return false;
  a.ReadInt(id_kind);
  if (IsText()) a.ReadWString(text);
  else if (id_kind == 2) a.ReadInt(number);
  else return false;
  return check.Passed(true);
}

bool MaterialLinked::IdData::operator==(const IdData &other) const {
  if (id_kind != other.id_kind) return false;
  // Only the value that belongs to the kind counts: two ids of kind 2 with number 7 are equal
  // whatever their texts hold. Kinds 0 and 1 with the same text still differ, by the test above.
  return id_kind == 2 ? number == other.number : CompareNoCase(text, other.text) == 0;
}

void MaterialLinked::IdData::SetText(const std::wstring &t) {
  if (IsText()) text = t;
}

void MaterialLinked::IdData::SetNumber(int32_t n) {
  if (id_kind == 2) number = n;
}

std::wstring MaterialLinked::IdData::GetText() const { return IsText() ? text : std::wstring(); }

// An id of kind 2 may itself hold -1, so test id_kind to tell the cases apart.
int32_t MaterialLinked::IdData::GetNumber() const { return id_kind == 2 ? number : -1; }

bool MaterialLinked::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool MaterialLinked::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1); }

} // namespace TmkLumoCore
