// MaterialMulti: the record and its older minor.
#include "scenemodel/materials/material_multi.h"

namespace TmkLumoCore {

void MaterialMulti::Reset() {
  ResetBase();
  ResetFields(*this);
}

bool MaterialMulti::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool MaterialMulti::Deserialize(QuickArchive &a) { return ReadRecordOrStoredName(a, *this, 2, false); }

} // namespace TmkLumoCore
