// Mirror_BRDF: the record and its older minors, and the asset.
#include "scenemodel/brdfs/mirror_brdf.h"

#include "scenemodel/textures/texture_tree.h"

namespace TmkLumoCore {

// Resets, stores, reads and exports the mirror layer. Minor 5 is read through fields(); minors 1
// to 4 are read by hand because they carry a Fresnel index and switch that fields() does not list.
void Mirror_BRDF::Reset() {
  ResetBase();
  ResetFields(*this);
  reflection_tex = NewDefaultFresnel();
}

bool Mirror_BRDF::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 5), *this); }

bool Mirror_BRDF::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 5);
  Reset();
  if (minor == 0) return false;
  reflection_tex.reset();
  if (minor == 5) return check.Passed(ReadFields(a, *this, minor));

  float fresnelIor = 0.0f;
  int fresnelSwitch = 0;
  ReadValues(a, color, reflection, reflection_tex_mult, fresnelIor, cutoff, fresnelSwitch, extra_int);
  // Minor 1 has only the reflection texture's path and minor 2 adds the colour multiplier and
  // path; minors 3 and 4 put the multiplier before both texture slots.
  if (minor <= 2) {
    ReadTexturePath(a, reflection_tex);
    if (minor == 2) {
      ReadValues(a, color_tex_mult);
      ReadTexturePath(a, color_tex);
    }
  } else {
    ReadValues(a, color_tex_mult);
    // A failing texture ends the read before the Fresnel choice applies.
    if (!ReadTextureSlot(a, reflection_tex) || !ReadTextureSlot(a, color_tex)) return false;
  }
  // Must follow the texture reads: a non-zero switch overrides the reflection texture just read,
  // and 0 keeps it.
  ApplyStoredFresnel(reflection_tex, fresnelSwitch, fresnelIor);
  if (minor <= 3) return check.Passed(true);
  return check.Passed(Base_BRDF::Deserialize(a));
}

void Mirror_BRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) { WriteAsset(writer, AssetUrl(url), *this); }

} // namespace TmkLumoCore
