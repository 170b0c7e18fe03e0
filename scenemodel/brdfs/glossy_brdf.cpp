// Phong_BRDF and Blinn_BRDF: the record and its older minors, and the asset.
#include "scenemodel/brdfs/glossy_brdf.h"

#include "scenemodel/textures/texture_tree.h"

namespace TmkLumoCore {

// Resets, stores, reads and exports the layer that Phong_BRDF and Blinn_BRDF share. Minor 6 is
// read through fields(); minors 1 to 5 are laid out differently and are read step by step below.
void GlossyBRDF::Reset() {
  ResetBase();
  ResetFields(*this);
  reflection_tex = NewDefaultFresnel();
}

bool GlossyBRDF::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 6), *this); }

bool GlossyBRDF::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 6);
  Reset();
  if (minor == 0) return false;
  // Comes after the minor 0 return, so a rejected record leaves the default Fresnel texture in
  // place.
  reflection_tex.reset();
  if (minor == 6) return check.Passed(ReadFields(a, *this, minor));

  float fresnelIor = 0.0f;
  int fresnelSwitch = 0;
  // The Fresnel index and switch have no member, but must be read in their place to keep the later
  // values aligned.
  ReadValues(a, color, reflection, hilightGlossiness, reflectionGlossiness, fresnelIor, cutoff, subdivs, fresnelSwitch,
             back_side, extra_int);
  if (minor >= 2) ReadValues(a, color_tex_mult, hilightGlossiness_tex_mult, reflectionGlossiness_tex_mult);
  if (minor == 2 || minor == 3) {
    ReadTexturePath(a, color_tex);
    ReadTexturePath(a, hilightGlossiness_tex);
    ReadTexturePath(a, reflectionGlossiness_tex);
  } else if (minor >= 4) {
    // A failing texture ends the read before the Fresnel choice applies.
    if (!ReadTextureSlot(a, color_tex) || !ReadTextureSlot(a, hilightGlossiness_tex) ||
        !ReadTextureSlot(a, reflectionGlossiness_tex))
      return false;
  }
  // These minors store no reflection texture: switch 0 leaves it empty, while switch 1 with index
  // 1.6 gives a Fresnel texture of 1.6.
  ApplyStoredFresnel(reflection_tex, fresnelSwitch, fresnelIor);
  if (minor >= 3) ReadValues(a, anisotropy, anisotropy_rotation);
  // Of the minors that get here, only 5 ends with a base record.
  if (minor <= 4) return check.Passed(true);
  return check.Passed(Base_BRDF::Deserialize(a));
}

void GlossyBRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) { WriteAsset(writer, AssetUrl(url), *this); }

} // namespace TmkLumoCore
