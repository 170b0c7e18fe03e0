// Light_BRDF: the record and its oldest minor, and the asset.
#include "scenemodel/brdfs/light_brdf.h"

#include "scenemodel/textures/texture_tree.h"

namespace TmkLumoCore {

// Resets, stores, reads and exports the emissive layer; fields() serves minors 2 to 5, and minor 1
// is read by hand.
void Light_BRDF::Reset() {
  ResetBase();
  ResetFields(*this);
}

bool Light_BRDF::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 5), *this); }

bool Light_BRDF::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 5);
  Reset();
  if (minor == 0) return false;
  if (minor > 1) return check.Passed(ReadFields(a, *this, minor));
  // Minor 1 holds just these three values and one texture path, so the other members, doubleSided
  // among them, keep their values from Reset.
  ReadValues(a, color, intensity, transparency_tex_mult);
  ReadTexturePath(a, transparency_tex);
  return check.Passed(true);
}

void Light_BRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) { WriteAsset(writer, AssetUrl(url), *this); }

} // namespace TmkLumoCore
