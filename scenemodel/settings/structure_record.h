// StructureRecord: what the render-settings records over one of the core's
// settings structures share. The structure holds the fields and their
// defaults; the record class adds the field table (fields), its plug-in type
// and, where it has one, its asset.
#pragma once

#include <string>

#include "scenemodel/records/record_fields.h"
#include "scenemodel/settings/tormak_options_base.h"

namespace TmkLumoCore {

// Record 0.Minor is the table; each older minor is the table without the
// fields stored from later minors. Reading resets first, so a refused
// version leaves the defaults. No asset unless the record writes one.
template <class Concrete, class Structure, int Minor>
class StructureRecord : public TormakOptionsBase, public Structure {
public:
  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  // The structure's defaults, every member.
  void Reset() override;
  void CopyFrom(const Concrete &other) { Self() = other; }

  void WriteXML(XMLAssetWriter &, std::wstring) override {}

  // Every field of the table equal, exactly.
  bool operator==(const Concrete &other) const { return FieldsEqual(static_cast<const Concrete &>(*this), other); }
  bool operator!=(const Concrete &other) const { return !(*this == other); }

private:
  Concrete &Self() { return static_cast<Concrete &>(*this); }
};

template <class Concrete, class Structure, int Minor>
bool StructureRecord<Concrete, Structure, Minor>::Serialize(QuickArchive &archive) {
  return WriteRecord(archive, MakeVersion(0, Minor), Self());
}

template <class Concrete, class Structure, int Minor>
bool StructureRecord<Concrete, Structure, Minor>::Deserialize(QuickArchive &archive) {
  return ReadRecord(archive, Self(), Minor);
}

template <class Concrete, class Structure, int Minor> void StructureRecord<Concrete, Structure, Minor>::Reset() {
  static_cast<Structure &>(*this) = Structure();
}

} // namespace TmkLumoCore
