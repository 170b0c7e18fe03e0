// MaterialSingleBRDF: the record and its older minor.
#include "scenemodel/materials/material_single_brdf.h"

namespace TmkLumoCore {

void MaterialSingleBRDF::Reset() {
  // The table lists brdf among its fields, so the pointer is held here across both resets and put
  // back after them.
  std::shared_ptr<Base_BRDF> kept = brdf;
  ResetBase();
  ResetFields(*this);
  brdf = kept;
}

bool MaterialSingleBRDF::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool MaterialSingleBRDF::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 2);
  if (minor == 0) return false;
  if (minor == 2) return check.Passed(ReadFields(a, *this, minor));
  // These reads follow the order of 0.1 by hand, since the table describes 0.2, which has no
  // stored name there.
  ReadValues(a, flag_1, flag_2);
  ReadStoredName(a, *this);
  return check.Passed(ReadBareChild(a, brdf, CreateBRDF));
}

} // namespace TmkLumoCore
