// Glass_BRDF: the record and its older minors, and the asset.
#include "scenemodel/brdfs/glass_brdf.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/texture_tree.h"

namespace TmkLumoCore {

void Glass_BRDF::Reset() {
  ResetBase();
  ResetFields(*this);
}

bool Glass_BRDF::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 6), *this); }

bool Glass_BRDF::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 6);
  // Only the base part: an older record leaves the fields it lacks as they were.
  ResetBase();
  if (minor == 0) return false;
  if (minor >= 5) return check.Passed(ReadFields(a, *this, minor));

  ReadValues(a, color, fog_color, ior, extra_float, cutoff, fog_color_mult, glossiness, extra_int, subdivs,
             affect_shadows, affect_alpha);
  if (minor == 1) return check.Passed(true);
  // Minors 2 to 4 hold the transparency multiplier and texture where minor 5
  // on holds the colour's.
  ReadValues(a, transparency_tex_mult, glossiness_tex_mult, ior_tex_mult);
  if (minor <= 3) {
    ReadTexturePath(a, transparency_tex);
    ReadTexturePath(a, glossiness_tex);
    ReadTexturePath(a, ior_texture);
    if (minor == 2) return check.Passed(true);
  }
  ReadValues(a, translucency_on, thickness, scatter_coeff, scatter_direction, translucency_tex_mult, translucency);
  if (minor == 3) {
    ReadTexturePath(a, translucency_tex);
    return check.Passed(true);
  }
  return check.Passed(ReadTextureSlot(a, transparency_tex) && ReadTextureSlot(a, glossiness_tex) &&
                      ReadTextureSlot(a, ior_texture) && ReadTextureSlot(a, translucency_tex));
}

void Glass_BRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) { WriteAsset(writer, AssetUrl(url), *this); }

} // namespace TmkLumoCore
