// MayaDirectLight: record versions 0.1 to 0.4 and the asset.
#include "scenemodel/lights/maya_direct_light.h"

namespace TmkLumoCore {

// Writes the field table as record 0.4 and reads older records through explicit member lists in
// their stored order. Reset runs before any member is read, so whatever an old record lacks, such
// as shadowColor, keeps its default.
bool MayaDirectLight::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 4), *this); }

bool MayaDirectLight::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 4);
  Reset();
  if (minor == 0) return false;
  if (minor == 4) return check.Passed(ReadFields(a, *this, minor));
  ReadValues(a, color, shadowBias, storedFloatA, storedFloatB, causticSubdivs, photonSubdivs, storedInt, enabled);
  if (minor == 1) return check.Passed(true);
  ReadValues(a, shadows, shadowSubdivs, shadowRadius);
  if (minor == 3) return check.Passed(ReadNestedRecord(a, transform));
  LUtils::Transform single(1);
  ReadValues(a, single);
  // Minor 2 holds one fixed transform, which becomes the key at time 0.
  transform.SetKey(single, 0.0);
  return check.Passed(true);
}

void MayaDirectLight::WriteXML(XMLAssetWriter &w, std::wstring url) { WriteAsset(w, OwnAssetUrl(url, *this), *this); }

} // namespace TmkLumoCore
